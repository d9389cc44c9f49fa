#include "runtime/async/async_mutex.h"

#include "runtime/async/waits.h"
#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::runtime::async {
namespace {

using namespace std::chrono_literals;
using test::ManualRuntime;

// Takes the lock, notes its name, and keeps the lock until `hold` has passed on the clock.
asio::awaitable<bool> take_and_note(AsyncMutex* mutex, std::vector<std::string>* order,
                                    std::string name, Clock* clock, Clock::duration hold) {
  auto guard = co_await mutex->lock();
  if (!guard) {
    co_return false;
  }
  order->push_back(std::move(name));
  co_await clock->sleep_for(hold);
  co_return true;
}

TEST(AsyncMutex, WaitersAreServedInArrivalOrder) {
  ManualRuntime rt;
  AsyncMutex mutex;
  auto holder = mutex.try_lock();
  ASSERT_TRUE(holder);
  std::vector<std::string> order;
  auto a = rt.start(take_and_note(&mutex, &order, "a", &rt.clock, 1s));
  rt.drain();
  auto b = rt.start(take_and_note(&mutex, &order, "b", &rt.clock, 1s));
  rt.drain();
  auto c = rt.start(take_and_note(&mutex, &order, "c", &rt.clock, 1s));
  rt.drain();
  EXPECT_EQ(mutex.waiters(), 3u);

  holder.reset();
  // Handed to the oldest waiter at once: a newcomer cannot take it in between.
  EXPECT_TRUE(mutex.locked());
  EXPECT_FALSE(mutex.try_lock());
  rt.advance(5s);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(mutex.locked());
  EXPECT_TRUE(mutex.try_lock());
}

TEST(AsyncMutex, CancelledWaiterLeavesTheLine) {
  ManualRuntime rt;
  AsyncMutex mutex;
  CancelSignal cancel;
  auto holder = mutex.try_lock();
  std::vector<std::string> order;
  // The first waiter gives up after 2 s; the second keeps waiting.
  auto quitter = rt.start(run_or_cancel(rt.clock, cancel, 2s, mutex.lock()));
  rt.drain();
  auto patient = rt.start(take_and_note(&mutex, &order, "patient", &rt.clock, 0s));
  rt.drain();
  EXPECT_EQ(mutex.waiters(), 2u);

  rt.advance(2s);
  ASSERT_TRUE(quitter->done());
  EXPECT_EQ(quitter->value->kind(), Raced<std::optional<AsyncMutex::Guard>>::Kind::TimedOut);
  EXPECT_EQ(mutex.waiters(), 1u);

  holder.reset();
  rt.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"patient"}));
  EXPECT_FALSE(mutex.locked());
}

TEST(AsyncMutex, LockHandedToAWaiterThatLostItsRaceIsReleased) {
  // The holder lets go in the same instant as the waiter's limit passes: whichever way the race is
  // decided, the lock must not stay with a waiter that is gone.
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    detail::seed_random_start(seed);
    ManualRuntime rt;
    AsyncMutex mutex;
    CancelSignal cancel;
    auto holder = mutex.try_lock();
    auto racer = rt.start(run_or_cancel(rt.clock, cancel, 2s, mutex.lock()));
    rt.drain();
    rt.clock.advance_to(rt.clock.start() + 2s);
    holder.reset();
    rt.drain();
    ASSERT_TRUE(racer->done());
    racer->value.reset();  // a guard the racer won is released with it
    EXPECT_FALSE(mutex.locked()) << "seed " << seed;
  }
}

}  // namespace
}  // namespace kovra::runtime::async
