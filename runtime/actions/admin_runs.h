#pragma once

// How an elevated run lets go of the process-wide administrator flag.

#include "core/snapshot/internal_states.h"
#include "platform/context/admin_actions.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/coordinator/coordinator.h"

#include <optional>
#include <string>

namespace kovra::runtime {

// The outcome of an elevated job as the commands see it: a job the pool broke off or dropped is a
// failure with the pool's text.
[[nodiscard]] core::AdminOutcome admin_outcome_of(
    const async::JobResult<platform::AdminResult>& job);

// The text of a Failed or Unfinished outcome; none for the others.
[[nodiscard]] std::optional<std::string> admin_failure_text(const core::AdminOutcome& outcome);

// Lets go of the flag after one elevated run: cleared now, unless the run ended unfinished. Then
// the elevated process may still change the computer, so the flag stays set until that process
// ends (a pool job waits for it), or for good when there is no process to wait for.
void release_admin_flag(async::BlockingPool& pool, AdminActionGuard guard,
                        const async::JobResult<platform::AdminResult>& job);

}  // namespace kovra::runtime
