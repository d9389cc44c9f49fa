#pragma once

// The launch journal ("state/launch.json"): written by the play flow before the game starts, and
// removed once the readiness round has settled that launch.

#include "core/records/state_files.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/ops/call_site_run.h"
#include "runtime/ops/data_dir_ops.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>

namespace kovra::runtime {

// The launch journal is a file of its own: its work reads and writes no area of the state.
struct LaunchJournalAreas {
  static LaunchJournalAreas of(CoordinatorState& /*state*/) { return {}; }
};

class LaunchJournalPort : public WorkerPort<LaunchJournalAreas> {
 public:
  using WorkerPort::WorkerPort;

  [[nodiscard]] asio::awaitable<OpResult<Done>> write_journal(core::LaunchIntent intent) const;
  [[nodiscard]] asio::awaitable<OpResult<Done>> clear_journal(std::uint64_t started_unix) const;
  // Logs why a journal write or removal through `site` did not happen, if it did not.
  void log_journal_failure(const CallSite& site, const OpResult<Done>& done) const;
};

// Removes the journal of the launch marked at `started_unix` unless it records another launch;
// without a launch it does nothing. Failures are logged, never returned.
[[nodiscard]] asio::awaitable<void> clear_launch_journal(LaunchJournalPort port,
                                                         std::optional<std::uint64_t> started_unix);

}  // namespace kovra::runtime
