#pragma once

// What the runs with real threads share, for ThreadSanitizer to see what they touch at once:
// coroutines on strands of their own over a context that several threads run, as the
// coordinator's tasks run, and a coordinator on the real clocks and a real blocking pool.

#include "platform/base/clock.h"
#include "platform/context/context.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/coordinator.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace kovra::test {

// Spawns `task` on a strand of its own; an exception it ends with leaves the context's run.
void spawn_on_strand(asio::io_context& io, asio::awaitable<void> task);

// Runs the context on `n` threads until its work is done; fails instead of hanging when it is not
// done within a generous bound (a lost wake or a missed raise would hang it).
// `meanwhile` runs on the calling thread while the context runs.
void run_on_threads(asio::io_context& io, int n, const std::function<void()>& meanwhile = {});

// Runs the context on four threads until `ended` holds, for a minute at the most, then stops it.
// Between looks `meanwhile` runs on the calling thread and the thread pauses for `pause`.
void run_until(asio::io_context& io, const std::function<bool()>& ended,
               std::chrono::milliseconds pause, const std::function<void()>& meanwhile = {});

// The configuration of the coordinators the runs drive: a version, and no servers built in.
[[nodiscard]] runtime::CoordinatorConfig threaded_run_config();

// The platform context over the fake system, its data folder "data" below `dir` with the log in it.
[[nodiscard]] std::shared_ptr<const platform::PlatformContext> fake_os_context(const TempDir& dir,
                                                                               const FakeOs& os);

// A coordinator on the steady clock, the system's wall clock and a blocking pool of real threads,
// which outlive it.
struct RealTimeCoordinator {
  explicit RealTimeCoordinator(std::shared_ptr<const platform::PlatformContext> context,
                               const runtime::CoordinatorConfig& config = threaded_run_config(),
                               std::size_t kept_threads = 8, std::size_t most_threads = 64);
  RealTimeCoordinator(const RealTimeCoordinator&) = delete;
  RealTimeCoordinator& operator=(const RealTimeCoordinator&) = delete;

  runtime::async::SteadyClock clock;
  platform::SystemWallClock wall;
  runtime::async::ThreadBlockingPool pool;
  std::shared_ptr<runtime::Coordinator> coordinator;
};

}  // namespace kovra::test
