/*
 * Reads one elevated job's result three ways: as an outcome, as a failure text, and as the
 * decision whether the administrator flag may be cleared yet.
 */
#include "runtime/actions/admin_runs.h"

#include <utility>
#include <variant>

namespace kovra::runtime {

core::AdminOutcome admin_outcome_of(const async::JobResult<platform::AdminResult>& job) {
  if (!job) {
    return core::AdminOutcome{core::AdminOutcome::Failed{job.error()}};
  }
  return job->outcome;
}

std::optional<std::string> admin_failure_text(const core::AdminOutcome& outcome) {
  if (const auto* failed = std::get_if<core::AdminOutcome::Failed>(&outcome.value)) {
    return failed->how;
  }
  if (const auto* unfinished = std::get_if<core::AdminOutcome::Unfinished>(&outcome.value)) {
    return unfinished->why;
  }
  return std::nullopt;
}

void release_admin_flag(async::BlockingPool& pool, AdminActionGuard guard,
                        const async::JobResult<platform::AdminResult>& job) {
  if (!job || !std::holds_alternative<core::AdminOutcome::Unfinished>(job->outcome.value)) {
    return;  // the guard clears the flag on its way out
  }
  // The flag now outlives the guard. If a process is known, the pool job below waits for it and
  // then clears the flag through end_admin_action.
  guard.keep_running();
  if (auto process = job->still_running) {
    pool.submit([process = std::move(process)] {
      process->wait();
      end_admin_action();
    });
  }
}

}  // namespace kovra::runtime
