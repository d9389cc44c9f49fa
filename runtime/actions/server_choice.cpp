/*
 * Switches the chosen server in a fixed order: the id is checked against the list, saved, and only
 * then is the old choice's state dropped and published. A mods request for another server is taken
 * away under the mods lock, and the readiness loop is woken last. A failed save returns before any
 * of that state is touched.
 */
#include "runtime/actions/server_choice.h"

#include "core/steam/steam_restart.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/steam/mods_request.h"

#include <algorithm>
#include <optional>

namespace kovra::runtime {

asio::awaitable<ActionResult> select_server(ServerChoicePort port, std::string id) {
  const bool listed = port.with_areas([&](const ServerChoiceAreas& a) {
    return std::ranges::any_of(a.server_list.servers,
                               [&](const core::Server& server) { return server.id == id; });
  });
  if (!listed) {
    co_return std::unexpected(core::Problem{core::Problem::ServerNotFound{id}});
  }

  auto saving = save_settings_change(port.settings(),
                                     [id](core::Settings& settings) { settings.server_id = id; });
  const ActionResult saved = co_await std::move(saving);
  if (!saved) {
    co_return saved;
  }

  // What belonged to the previous choice; a readiness pass or launch that began before sees the
  // generation move on.
  port.with_areas([](ServerChoiceAreas& a) {
    a.evaluation.readiness.reset();
    ++a.server_list.server_list_generation;
    core::clear_restart_state(a.steam.steam_restart_watch);
    a.network.vpn_bypass_state.reset();
  });
  port.publish();

  {
    const SteamPort steam = port.steam();
    auto locking = steam.lock_mods();
    // No guard means the wait was cancelled: the new choice is already saved and published by
    // then, and only the steps below are skipped.
    const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
    if (!guard) {
      co_return std::unexpected(lock_wait_cancelled());
    }
    // Compared under the lock; a request already made for the new server is kept.
    const bool other_server = port.with_areas([&](const ServerChoiceAreas& a) {
      return a.mods.mods_request && a.mods.mods_request->server_id != id;
    });
    if (other_server) {
      co_await take_mods_request(steam);
    }
  }
  // Woken after the block above has released the lock and the other server's request is gone.
  port.wake_readiness();
  co_return ActionResult{};
}

}  // namespace kovra::runtime
