#include "runtime/actions/server_choice.h"

#include "core/steam/steam_restart.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/steam/mods_request.h"

#include <algorithm>
#include <optional>

namespace kovra::runtime {

asio::awaitable<ActionResult> select_server(std::shared_ptr<Coordinator> coordinator,
                                            std::string id) {
  const bool listed = coordinator->with_state([&](const CoordinatorState& state) {
    return std::ranges::any_of(state.server_list.servers,
                               [&](const core::Server& server) { return server.id == id; });
  });
  if (!listed) {
    co_return std::unexpected(core::Problem{core::Problem::ServerNotFound{id}});
  }

  auto saving = save_settings_change(coordinator,
                                     [id](core::Settings& settings) { settings.server_id = id; });
  const ActionResult saved = co_await std::move(saving);
  if (!saved) {
    co_return saved;
  }

  // What belonged to the previous choice; a readiness pass or launch that began before sees the
  // generation move on.
  coordinator->with_state([](CoordinatorState& state) {
    state.evaluation.readiness.reset();
    ++state.server_list.server_list_generation;
    core::clear_restart_state(state.steam.steam_restart_watch);
    state.network.vpn_bypass_state.reset();
  });
  publish_snapshot(*coordinator);

  {
    auto locking = coordinator->mods_lock.lock();
    const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
    if (!guard) {
      co_return std::unexpected(lock_wait_cancelled());
    }
    const bool other_server = coordinator->with_state([&](const CoordinatorState& state) {
      return state.mods.mods_request && state.mods.mods_request->server_id != id;
    });
    if (other_server) {
      co_await take_mods_request(coordinator);
    }
  }
  coordinator->wake.signal();
  co_return ActionResult{};
}

}  // namespace kovra::runtime
