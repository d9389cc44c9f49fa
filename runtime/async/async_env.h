#pragma once

#include "platform/base/clock.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"

namespace kovra::runtime::async {

// The clock, wall clock and blocking pool that timed and blocking work runs against: the program
// passes the steady clock, the system wall clock and a thread pool; tests pass manual ones.
struct AsyncEnv {
  Clock& clock;
  const platform::WallClock& wall;
  BlockingPool& pool;
};

}  // namespace kovra::runtime::async
