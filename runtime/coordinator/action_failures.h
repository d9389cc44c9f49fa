#pragma once

// A failed user action is logged and answered from one call, so the log line and the problem shown
// can never disagree; beside it the small log and clock helpers of the coordinator.

#include "core/snapshot/problem.h"
#include "runtime/async/spawn.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

class Coordinator;

// Logs "<log name> failed: <detail>" and returns ACTION_FAILED with the action and the detail.
[[nodiscard]] core::Problem action_failed(const Coordinator& coordinator, core::Action action,
                                          std::string detail);
// The same for a fixed detail ("timed out", "cancelled").
[[nodiscard]] core::Problem action_failed_static(const Coordinator& coordinator,
                                                 core::Action action, std::string_view detail);

// The answer of a body whose wait for an action lock was cancelled while in line (the command was
// dropped or the coordinator is stopping): the body ends there, before it touches anything the lock
// guards. Nobody is left to read it; it is logged nowhere.
[[nodiscard]] inline core::Problem lock_wait_cancelled() {
  return core::Problem{core::Problem::Changed{}};
}

void log_owned_line(const Coordinator& coordinator, std::string line);

// The coordinator's log, for the faults of the tasks it spawns. It holds the log itself, so a
// fault is written even when the task held the last reference to the coordinator.
[[nodiscard]] async::FaultLog fault_log(const Coordinator& coordinator);

// Remembers when a key was first seen in a row.
struct RepeatRecord {
  std::optional<std::string> key;
  std::uint64_t since = 0;  // Unix seconds
};

// Seconds since `key` was first seen in a row (0 the first time, after another key, after a reset
// and when the clock went back). The caller holds the state lock.
[[nodiscard]] std::uint64_t repeat_elapsed(RepeatRecord& record, std::string_view key, bool reset,
                                           std::uint64_t now);

// The coordinator's wall clock as Unix seconds; none before 1970.
[[nodiscard]] std::optional<std::uint64_t> unix_seconds(const Coordinator& coordinator);

}  // namespace kovra::runtime
