/*
 * Logs failed actions while turning them into the problem values returned to the caller, and
 * offers small helpers for logging, time and repeated events.
 */
#include "runtime/coordinator/action_failures.h"

#include "runtime/coordinator/coordinator.h"

namespace kovra::runtime {

core::Problem action_failed(const Coordinator& coordinator, core::Action action,
                            std::string detail) {
  coordinator.log_line(core::action_failed_log_line(action, detail));
  return core::action_failed_from_string(action, std::move(detail));
}

core::Problem action_failed_static(const Coordinator& coordinator, core::Action action,
                                   std::string_view detail) {
  coordinator.log_line(core::action_failed_log_line(action, detail));
  return core::action_failed_from_str(action, detail);
}

void log_owned_line(const Coordinator& coordinator, std::string line) {
  coordinator.log_line(line);
}

async::FaultLog fault_log(const Coordinator& coordinator) {
  // Captures its own copy of the platform handle, so the callback does not refer back to the
  // coordinator.
  return [platform = coordinator.platform](std::string_view line) { platform->log_line(line); };
}

// With key "a" first seen at 100, a call at 130 gives 30; a different key at 140 restarts the
// record and gives 0.
std::uint64_t repeat_elapsed(RepeatRecord& record, std::string_view key, bool reset,
                             std::uint64_t now) {
  if (reset) {
    record = {};
    return 0;
  }
  if (record.key && *record.key == key) {
    // A clock set back gives 0 instead of an unsigned wrap.
    return now >= record.since ? now - record.since : 0;
  }
  record.key = std::string(key);
  record.since = now;
  return 0;
}

std::optional<std::uint64_t> unix_seconds(const Coordinator& coordinator) {
  return coordinator.wall().unix_seconds();
}

}  // namespace kovra::runtime
