// Defined here until the coordinator's own mods operations carry it.
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/mods_restart_ops.h"

#include <algorithm>

namespace kovra::runtime {

namespace {

// The test goes one way: `list` may hold more than is needed. [A] is in [A, B], but [A, B] is not
// in [A], and an empty `needed` passes.
bool all_in(const core::ModKeyList& needed, const std::vector<core::ModKey>& list) {
  return std::ranges::all_of(
      needed, [&](const core::ModKey& key) { return std::ranges::find(list, key) != list.end(); });
}

}  // namespace

// Checks and bookkeeping share one with_state call, so the answer and the backoff entry rest on
// the same state. An empty answer means that no new request should start, either because the
// running one already covers the need or because this one is called off.
std::optional<core::GameInstall> build_mods_request(Coordinator& coordinator,
                                                    std::string_view server_id,
                                                    const std::vector<core::ModKey>& mods,
                                                    bool automatic, bool check_running) {
  return coordinator.with_state([&](CoordinatorState& state) -> std::optional<core::GameInstall> {
    const core::Server* shown = effective_server(state);
    const bool still_selected = shown != nullptr && shown->id == server_id;
    const bool allowed = state.steam_api_present && !state.mods_backoff.unsupported &&
                         !state.pending_launch && !state.game_running && !state.steam_restarting &&
                         !state.update_installing;
    // Stays empty when the readiness record is for another server, and `covered` is then false.
    std::optional<core::ModKeyList> needed;
    if (state.readiness && state.readiness->server_id == server_id) {
      needed = automatic ? core::auto_download_list(*state.readiness, state.settings)
                         : core::missing_mod_list(*state.readiness);
    }
    const bool covered = needed && all_in(*needed, mods);
    if (check_running && state.mods_request && state.mods_request->server_id == server_id &&
        needed && all_in(*needed, state.mods_request->mods)) {
      const core::ModKeyList running = state.mods_request->mods;
      core::start_mods_request(state.mods_backoff, server_id, running);
      return std::nullopt;
    }
    // Without an install, or with one of the three conditions failed, the entry for `mods` is
    // ended before the empty answer.
    if (!state.game_install || !(still_selected && allowed && covered)) {
      core::end_mods_request(state.mods_backoff, server_id, mods);
      return std::nullopt;
    }
    return state.game_install;
  });
}

}  // namespace kovra::runtime
