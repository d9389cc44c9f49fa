#pragma once

// Jobs that may wait far longer than anyone may wait for a thread of the blocking pool (a request
// on the network, the sign-in's browser return) run on threads of their own, so they can never
// keep the pool's threads from the reads.

#include "runtime/async/blocking_pool.h"

namespace kovra::runtime {

// A pool of its own for such jobs, whose threads are kept: a request every half minute at rest
// starts none.
[[nodiscard]] async::BlockingPool& own_threads();

}  // namespace kovra::runtime
