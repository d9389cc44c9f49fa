#include "runtime/steam/steam_restart_for_mods.h"

#include "core/json/log_form.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/mods_restart_ops.h"
#include "runtime/coordinator/state/status_records.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/steam/steam_process.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::runtime {

std::optional<core::ModKeyList> mods_waiting_for_restart(const CoordinatorState& state) {
  const core::Server* server = effective_server(state);
  if (server == nullptr || !state.evaluation.readiness ||
      state.evaluation.readiness->server_id != server->id) {
    return std::nullopt;
  }
  return core::mods_awaiting_update(*state.evaluation.readiness);
}

bool steam_restart_still_wanted(const CoordinatorState& state, const core::ModKeyList& restart_list,
                                const std::optional<std::vector<std::string>>& processes,
                                Duration uptime) {
  const bool flags_allow = state.settings.steam_restart_auto && state.game.window_focused &&
                           !state.game.pending_launch && !state.updates.update_installing &&
                           !state.steam.steam_restarting && !state.mods.mods_request &&
                           state.mods.mods_tasks_running == 0;
  if (!flags_allow || note_mods_for_restart(state, uptime)) {
    return false;
  }
  const auto waiting = mods_waiting_for_restart(state);
  if (!waiting || *waiting != restart_list) {
    return false;
  }
  // A list without names is no list.
  return processes && !processes->empty() && game_not_running(processes);
}

asio::awaitable<void> restart_steam_for_mods(std::shared_ptr<Coordinator> coordinator,
                                             core::ModKeyList restart_list) {
  auto locking = coordinator->process_lock.lock();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return;
  }

  auto listing = retry_list_running_processes_in_steam_restart_for_mods(coordinator->env,
                                                                        coordinator->platform);
  const OpResult<ProcessNames> listed = co_await std::move(listing);
  const std::optional<std::vector<std::string>> processes =
      listed && *listed ? **listed : std::optional<std::vector<std::string>>{};

  const auto uptime = coordinator->uptime();
  const bool go_ahead = coordinator->with_state([&](CoordinatorState& state) {
    const bool go = steam_restart_still_wanted(state, restart_list, processes, uptime);
    // The warning is used up whenever it was for this list, also when the restart is called off.
    const bool confirmed =
        core::confirm_restart_warning(state.steam.steam_restart_watch, restart_list);
    return go && confirmed;
  });

  if (!go_ahead) {
    publish_snapshot(*coordinator);
    coordinator->log_line(kSelfRestartCalledOffLine);
    co_return;
  }
  coordinator->log_line(kSelfRestartLine);
  auto restarting = restart_steam_now(coordinator);
  const std::expected<void, core::Problem> restarted = co_await std::move(restarting);
  if (!restarted) {
    coordinator->log_line(
        fmt::format("Steam restart for mod updates failed: {}", core::log_form(restarted.error())));
  }
}

}  // namespace kovra::runtime
