/*
 * Carries out the automatic Steam restart for waiting mod updates, checking once more just before
 * it acts. The task takes the process lock, lists the running processes, then decides in one state
 * section whether the restart is still wanted and uses up the warning. Only if both agree does it
 * call restart_steam_now, which relies on the lock held here.
 */
#include "runtime/steam/steam_restart_for_mods.h"

#include "core/json/log_form.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/status_records.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/coordinator/state/updates_state.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/steam/mods_restart_ops.h"
#include "runtime/steam/steam_process.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::runtime {

std::optional<core::ModKeyList> mods_waiting_for_restart(const SteamAreas& areas) {
  const core::Server* server = effective_server(areas.server_list, areas.settings);
  const auto& readiness = areas.evaluation.readiness;
  // A readiness record can outlast a change of server: with a record for server A and B now
  // selected, the answer is none, not A's mods.
  if (server == nullptr || !readiness || readiness->server_id != server->id) {
    return std::nullopt;
  }
  return core::mods_awaiting_update(*readiness);
}

bool steam_restart_still_wanted(const SteamAreas& areas, const core::ModKeyList& restart_list,
                                const std::optional<std::vector<std::string>>& processes,
                                Duration uptime) {
  const bool flags_allow = areas.settings.steam_restart_auto && areas.game.window_focused &&
                           !areas.game.pending_launch && !areas.updates.update_installing &&
                           !areas.steam.steam_restarting && !areas.mods.mods_request &&
                           areas.mods.mods_tasks_running == 0;
  // Asked only when the flags allow it; a result from note_mods_for_restart calls the restart off.
  if (!flags_allow || note_mods_for_restart(areas.mods, areas.evaluation, areas.settings, uptime)) {
    return false;
  }
  const auto waiting = mods_waiting_for_restart(areas);
  // The list must be the very one the player was warned about. If the warning named mods A and B
  // and only A still waits, the restart is called off.
  if (!waiting || *waiting != restart_list) {
    return false;
  }
  // A list without names is no list.
  return processes && !processes->empty() && game_not_running(processes);
}

asio::awaitable<void> restart_steam_for_mods(SteamPort port, core::ModKeyList restart_list) {
  auto locking = port.lock_process();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return;
  }

  // Listed only after the lock is held, since waiting for it may take long and an older list could
  // miss a game started meanwhile.
  auto listing =
      retry_list_running_processes_in_steam_restart_for_mods(port.env(), port.platform());
  const OpResult<ProcessNames> listed = co_await std::move(listing);
  // A failed read and a read without a list both become none, which steam_restart_still_wanted
  // treats as a no.
  const std::optional<std::vector<std::string>> processes =
      listed && *listed ? **listed : std::optional<std::vector<std::string>>{};

  const auto uptime = port.uptime();
  // The confirmation is computed on its own line because `go && confirm_restart_warning(...)`
  // would skip it when `go` is false and leave the warning unused.
  const bool go_ahead = port.with_areas([&](SteamAreas& areas) {
    const bool go = steam_restart_still_wanted(areas, restart_list, processes, uptime);
    // The warning is used up whenever it was for this list, also when the restart is called off.
    const bool confirmed =
        core::confirm_restart_warning(areas.steam.steam_restart_watch, restart_list);
    return go && confirmed;
  });

  // Published here because the warning may just have been used up; on the other path
  // restart_steam_now publishes.
  if (!go_ahead) {
    port.publish();
    port.log_line(kSelfRestartCalledOffLine);
    co_return;
  }
  port.log_line(kSelfRestartLine);
  auto restarting = restart_steam_now(port);
  const std::expected<void, core::Problem> restarted = co_await std::move(restarting);
  if (!restarted) {
    port.log_line(
        fmt::format("Steam restart for mod updates failed: {}", core::log_form(restarted.error())));
  }
}

}  // namespace kovra::runtime
