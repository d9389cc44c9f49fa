#pragma once

// What the launcher's coordinator runs on, with or without its window.

#include "platform/base/clock.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"

#include <asio/thread_pool.hpp>

#include <memory>

namespace kovra::app {

// The coordinator's tasks, its clocks and its blocking pool. It lives until the process ends: the
// loops are never stopped, so nothing may wait for them.
struct LauncherRuntime {
  asio::thread_pool workers{4};
  runtime::async::SteadyClock clock;
  std::shared_ptr<const platform::WallClock> wall = platform::system_wall_clock();
  runtime::async::ThreadBlockingPool blocking;
};

}  // namespace kovra::app
