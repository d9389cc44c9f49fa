#pragma once

// Jobs that may wait far longer than anyone may wait for a thread of the blocking pool (a request
// on the network, the sign-in's browser return) run each on a short-lived thread of its own, so
// they can never keep the pool's threads from the reads.

#include "runtime/async/blocking_pool.h"

namespace kovra::runtime {

// Runs every job at once on a new detached thread, which ends with the job.
[[nodiscard]] async::BlockingPool& own_threads();

}  // namespace kovra::runtime
