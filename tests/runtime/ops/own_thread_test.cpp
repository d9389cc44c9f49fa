#include "runtime/ops/own_thread.h"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

namespace kovra::runtime {
namespace {

// Requests come one after another at rest; each must find a thread that ran one before. The jobs
// outnumber the threads the pool may ever have, so on threads that are kept some job meets a
// thread that ran an earlier one, which on a thread per job none does.
TEST(OwnThreads, JobsOneAfterAnotherRunOnThreadsThatAreKept) {
  static thread_local int jobs_on_this_thread = 0;
  asio::io_context io;
  int on_a_used_thread = 0;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        for (int i = 0; i < 100; ++i) {
          auto earlier =
              co_await async::run_job(own_threads(), [] { return jobs_on_this_thread++; });
          if (earlier.value_or(0) > 0)
            ++on_a_used_thread;
        }
      },
      asio::detached);
  io.run();
  EXPECT_GT(on_a_used_thread, 0);
}

}  // namespace
}  // namespace kovra::runtime
