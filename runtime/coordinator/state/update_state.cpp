/*
 * Records the outcome of an update check in the state and picks the version that may be installed
 * automatically. record_update_check returns the error of a failed check, and nullopt after a
 * successful one. A success writes available_update and may clear attempted_update;
 * auto_install_candidate later reads both.
 */
#include "runtime/coordinator/state/update_state.h"

#include "core/launch/play_gate.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/coordinator_state.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::runtime {

std::optional<std::string> record_update_check(Coordinator& coordinator,
                                               UpdateCheckOutcome outcome) {
  if (!outcome) {
    coordinator.log_line(fmt::format("launcher update: check failed: {}", outcome.error()));
    // The version found before stays on offer; only the flags tell that this check failed.
    coordinator.with_state([](CoordinatorState& state) {
      // Clearing this also makes the next successful check count as news, even if it finds the
      // same version again.
      state.updates.update_checked = false;
      state.updates.update_check_failed = true;
    });
    return std::move(outcome.error());
  }
  std::optional<std::string> found = std::move(*outcome);
  const auto now = unix_seconds(coordinator);
  const bool changed = coordinator.with_state([&](CoordinatorState& state) {
    // Compared before the fields are overwritten. A repeated check with the same result is not
    // news, so it logs nothing.
    const bool news = found != state.updates.available_update || !state.updates.update_checked;
    // Copied, not moved, because the log line after the state call still reads it.
    state.updates.available_update = found;
    state.updates.update_checked = true;
    state.updates.update_check_failed = false;
    state.updates.update_checked_at = now;
    // A new check while nothing installs lets a failed automatic install be tried once more.
    if (!state.updates.update_installing) {
      state.updates.attempted_update.reset();
    }
    return news;
  });
  if (changed) {
    coordinator.log_line(found ? fmt::format("launcher update: {} available", *found)
                               : std::string("launcher update: none"));
  }
  return std::nullopt;
}

std::optional<std::string> auto_install_candidate(const CoordinatorState& state) {
  // A launch still pending or an install already running blocks a new automatic install.
  const bool blocked = state.game.pending_launch.has_value() || state.updates.update_installing;
  return core::text_if_changed(state.settings.auto_update, state.updates.available_update,
                               state.updates.attempted_update, blocked);
}

bool auto_install_candidate_locked(Coordinator& coordinator) {
  // The answer holds for the moment of this call; later state changes are not reflected in it.
  return coordinator.with_state(
      [](const CoordinatorState& state) { return auto_install_candidate(state).has_value(); });
}

}  // namespace kovra::runtime
