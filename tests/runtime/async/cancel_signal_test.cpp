/*
 * Checks how a raise reaches waiters through their executor, how copies share one flag and stop
 * token, and that a wait neither misses an earlier raise nor keeps the signal alive. The
 * coroutines run on a manual runtime, so a test drains its queue before it looks for their
 * results.
 */
#include "runtime/async/cancel_signal.h"

#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>

namespace kovra::runtime::async {
namespace {

using test::ManualRuntime;

asio::awaitable<bool> wait_then_report(CancelSignal signal) {
  co_await signal.wait();
  co_return signal.raised();
}

TEST(CancelSignal, RaiseWakesEveryWaiterThroughTheirExecutor) {
  ManualRuntime rt;
  CancelSignal signal;
  auto a = rt.start(wait_then_report(signal));
  auto b = rt.start(wait_then_report(signal));
  auto c = rt.start(wait_then_report(signal));
  // Lets the three coroutines reach their wait before the waiters are counted.
  rt.drain();
  EXPECT_EQ(signal.waiters(), 3u);
  EXPECT_FALSE(a->done());

  signal.raise();
  // Posted, not run inside raise().
  EXPECT_FALSE(a->done());
  rt.drain();
  for (const auto& r : {a, b, c}) {
    ASSERT_TRUE(r->done());
    EXPECT_TRUE(*r->value);
  }
  EXPECT_EQ(signal.waiters(), 0u);
}

TEST(CancelSignal, WaitStartedAfterTheRaiseEndsAtItsFirstStep) {
  ManualRuntime rt;
  CancelSignal signal;
  signal.raise();
  signal.raise();  // a second raise changes nothing
  auto r = rt.start(wait_then_report(signal));
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_TRUE(*r->value);
  EXPECT_EQ(signal.waiters(), 0u);
}

TEST(CancelSignal, CopiesShareOneFlagAndItsStopToken) {
  CancelSignal signal;
  const CancelSignal copy = signal;  // NOLINT(performance-unnecessary-copy-initialization)
  const std::stop_token token = signal.stop_token();
  int stopped = 0;
  std::stop_callback on_stop(token, [&] { ++stopped; });
  EXPECT_FALSE(token.stop_requested());

  // The copy is const and still raises the original: the flag lives in shared state, not in the
  // object.
  copy.raise();
  EXPECT_TRUE(signal.raised());
  EXPECT_TRUE(token.stop_requested());
  EXPECT_EQ(stopped, 1);
  // The stop callback ran once, inside the first raise; a repeat must not run it again.
  signal.raise();
  EXPECT_EQ(stopped, 1);

  EXPECT_FALSE(CancelSignal{}.raised());
}

asio::awaitable<bool> wait_on_state_only(asio::awaitable<void> wait) {
  co_await std::move(wait);
  co_return true;
}

TEST(CancelSignal, WaitHoldsNoCopyOfTheSignal) {
  ManualRuntime rt;
  std::shared_ptr<test::Finished<bool>> r;
  {
    // The coroutine is handed only the wait, so leaving this block drops the last handle that
    // could raise the flag.
    const CancelSignal signal;
    r = rt.start(wait_on_state_only(signal.wait()));
    rt.drain();
    EXPECT_FALSE(r->done());
  }
  // The flag can never change now: the wait ends rather than hang.
  rt.drain();
  EXPECT_TRUE(r->done());
}

}  // namespace
}  // namespace kovra::runtime::async
