/*
 * Keeps the result of update checks in the shared state and decides from it whether a version may
 * be installed unasked. check_launcher_update passes each outcome that was not cancelled to
 * record_update_check, and start_install asks auto_install_candidate before an automatic install.
 */
#include "runtime/actions/update_port.h"

#include "core/launch/play_gate.h"
#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/updates_state.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::runtime {

asio::awaitable<std::optional<async::AsyncMutex::Guard>> UpdatePort::lock_update_check() const {
  return coordinator().update_check_lock.lock();
}

std::optional<std::string> record_update_check(const UpdatePort& port, UpdateCheckOutcome outcome) {
  if (!outcome) {
    port.log_line(fmt::format("launcher update: check failed: {}", outcome.error()));
    // The version found before stays on offer; only the flags tell that this check failed.
    port.with_areas([](UpdateAreas& a) {
      // Clearing this also makes the next successful check count as news, so it is logged even
      // when it finds the same version.
      a.updates.update_checked = false;
      a.updates.update_check_failed = true;
    });
    return std::move(outcome.error());
  }
  std::optional<std::string> found = std::move(*outcome);
  const auto now = port.wall().unix_seconds();
  const bool changed = port.with_areas([&](UpdateAreas& a) {
    auto& updates = a.updates;
    // Finding 1.5 twice in a row is news once; with a failed check in between, it is news again.
    const bool news = found != updates.available_update || !updates.update_checked;
    // Copied, not moved: the log line after the state change still reads `found`.
    updates.available_update = found;
    updates.update_checked = true;
    updates.update_check_failed = false;
    updates.update_checked_at = now;
    // A new check while nothing installs lets a failed automatic install be tried once more.
    if (!updates.update_installing) {
      updates.attempted_update.reset();
    }
    return news;
  });
  if (changed) {
    port.log_line(found ? fmt::format("launcher update: {} available", *found)
                        : std::string("launcher update: none"));
  }
  return std::nullopt;
}

std::optional<std::string> auto_install_candidate(const UpdateAreas& a) {
  // An install under way blocks a second one, and a pending launch goes first.
  const bool blocked = a.game.pending_launch.has_value() || a.updates.update_installing;
  return core::text_if_changed(a.settings.auto_update, a.updates.available_update,
                               a.updates.attempted_update, blocked);
}

// The answer can be outdated once the lock is released, so start_install asks again inside the
// step that marks the install as started.
bool auto_install_candidate_locked(const UpdatePort& port) {
  return port.with_areas(
      [](const UpdateAreas& a) { return auto_install_candidate(a).has_value(); });
}

}  // namespace kovra::runtime
