/*
 * Checks that a wake signal is kept as one pending wake when nobody waits, that repeated signals
 * merge into it, and that signal() leaves the waiter to resume later. The tests start waiting
 * coroutines on a manual runtime and call drain() to let them run, so the state between two drains
 * can be checked exactly.
 */
#include "runtime/async/wake_signal.h"

#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

namespace kovra::runtime::async {
namespace {

using test::ManualRuntime;

asio::awaitable<bool> wait_once(WakeSignal* wake) {
  co_return co_await wake->wait();
}

TEST(WakeSignal, SignalWhileNobodyWaitsIsKeptForTheNextWait) {
  ManualRuntime rt;
  WakeSignal wake;
  wake.signal();
  EXPECT_TRUE(wake.pending());
  auto r = rt.start(wait_once(&wake));
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_TRUE(*r->value);
  EXPECT_FALSE(wake.pending());
}

TEST(WakeSignal, TwoSignalsBeforeTheWaitMakeOneWake) {
  ManualRuntime rt;
  WakeSignal wake;
  wake.signal();
  wake.signal();
  auto first = rt.start(wait_once(&wake));
  rt.drain();
  EXPECT_TRUE(first->done());
  auto second = rt.start(wait_once(&wake));
  rt.drain();
  EXPECT_FALSE(second->done());
  // The first wait used up the single kept wake, so this one is parked and needs the signal below.
  EXPECT_EQ(wake.waiters(), 1u);
  wake.signal();
  rt.drain();
  EXPECT_TRUE(second->done());
}

struct LockProbe {
  bool lock_held = false;
  bool resumed_under_lock = false;
  bool resumed = false;
};

asio::awaitable<bool> wait_and_probe(WakeSignal* wake, LockProbe* probe) {
  const bool woke = co_await wake->wait();
  probe->resumed = true;
  // Copies the flag at the moment of resumption, so a resume from inside signal() would leave true
  // here.
  probe->resumed_under_lock = probe->lock_held;
  co_return woke;
}

TEST(WakeSignal, SignalUnderAPlainLockNeverResumesTheWaiterInline) {
  ManualRuntime rt;
  WakeSignal wake;
  LockProbe probe;
  auto r = rt.start(wait_and_probe(&wake, &probe));
  rt.drain();
  {
    std::mutex state_lock;
    std::lock_guard guard(state_lock);
    probe.lock_held = true;
    wake.signal();
    probe.lock_held = false;
  }
  EXPECT_FALSE(probe.resumed);
  rt.drain();
  EXPECT_TRUE(probe.resumed);
  EXPECT_FALSE(probe.resumed_under_lock);
}

}  // namespace
}  // namespace kovra::runtime::async
