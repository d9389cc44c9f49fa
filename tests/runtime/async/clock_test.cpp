/*
 * Checks deadline arithmetic on a manual clock, and the real steady timer on an io_context that
 * the test runs itself. The steady tests rely on run() returning only when no work is left. What a
 * spawned coroutine throws is rethrown by its completion handler, so it leaves run() or poll() and
 * fails the test.
 */
#include "runtime/async/clock.h"

#include "runtime/async/waits.h"
#include "tests/support/manual_clock.h"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

namespace kovra::runtime::async {
namespace {

using namespace std::chrono_literals;

TEST(Clock, DeadlineFarBeyondTheClockIsHeldAtItsEnd) {
  test::ManualClock clock;
  // Adding the largest duration to now() would overflow, so the sum is held at time_point::max();
  // a negative delay gives now(), not a deadline in the past.
  EXPECT_EQ(clock.deadline_after(Clock::duration::max()), Clock::time_point::max());
  EXPECT_EQ(clock.deadline_after(-5s), clock.now());
  EXPECT_EQ(clock.deadline_after(5s), clock.now() + 5s);
}

TEST(SteadyClock, TimerLosingTheRaceIsCancelledNotWaitedFor) {
  // An hour-long period raced against a raised signal: run() returns only because the steady
  // timer was cancelled with the race; a timer left armed would hold it for the hour.
  asio::io_context io;
  SteadyClock clock;
  CancelSignal cancel;
  WakeSignal wake;
  std::optional<WaitResult> result;
  asio::co_spawn(
      io,
      [](SteadyClock* c, CancelSignal s, WakeSignal* w,
         std::optional<WaitResult>* out) -> asio::awaitable<void> {
        out->emplace(co_await wait_round(*c, s, std::chrono::hours(1), *w));
      }(&clock, cancel, &wake, &result),
      [](std::exception_ptr e) {
        if (e) {
          std::rethrow_exception(e);
        }
      });
  // poll() runs only what is ready, which brings the coroutine to its wait without blocking for
  // the hour.
  io.poll();
  EXPECT_FALSE(result);
  cancel.raise();
  io.run();
  EXPECT_EQ(result, WaitResult::Cancelled);
}

TEST(SteadyClock, PastDeadlineEndsTheSleepAtOnce) {
  asio::io_context io;
  SteadyClock clock;
  bool slept = false;
  asio::co_spawn(
      io,
      [](SteadyClock* c, bool* done) -> asio::awaitable<void> {
        co_await c->sleep_until(c->now() - 1s);
        *done = true;
      }(&clock, &slept),
      [](std::exception_ptr e) {
        if (e) {
          std::rethrow_exception(e);
        }
      });
  io.run();
  EXPECT_TRUE(slept);
}

}  // namespace
}  // namespace kovra::runtime::async
