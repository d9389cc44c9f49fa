/*
 * Checks that permits are granted in arrival order, that none is lost, and that close or a cancel
 * lets waiters go. Most tests start tasks that await a permit, add their name to a shared list and
 * keep the permit while they sleep on the manual clock. The list therefore shows the order of the
 * grants, and advancing the clock returns permits.
 */
#include "runtime/async/counting_semaphore.h"

#include "runtime/async/waits.h"
#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::runtime::async {
namespace {

using namespace std::chrono_literals;
using test::ManualRuntime;

// Takes a permit, notes its name, and keeps the permit until `hold` has passed on the clock.
asio::awaitable<bool> take_and_note(CountingSemaphore* semaphore, std::vector<std::string>* order,
                                    std::string name, Clock* clock, Clock::duration hold) {
  auto permit = co_await semaphore->acquire();
  // An empty permit means that the semaphore was closed; the name is then left out of the list.
  if (!permit) {
    co_return false;
  }
  order->push_back(std::move(name));
  co_await clock->sleep_for(hold);
  co_return true;
}

TEST(CountingSemaphore, GivesItsPermitsThenQueuesInArrivalOrder) {
  ManualRuntime rt;
  CountingSemaphore semaphore(2);
  std::vector<std::string> order;
  std::vector<std::shared_ptr<test::Finished<bool>>> tasks;
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    tasks.push_back(rt.start(take_and_note(&semaphore, &order, name, &rt.clock, 1s)));
    // Draining after each start puts the tasks in line one by one, which fixes the arrival order
    // as a to e.
    rt.drain();
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(semaphore.available(), 0u);
  EXPECT_EQ(semaphore.waiters(), 3u);

  // At 1s a and b return their permits, and c and d take them until 2s. Then e gets one and keeps
  // it until 3s, which the advance by 2s below just reaches.
  rt.advance(1s);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d"}));
  rt.advance(2s);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  for (const auto& task : tasks) {
    ASSERT_TRUE(task->done());
    EXPECT_TRUE(*task->value);
  }
  EXPECT_EQ(semaphore.available(), 2u);
}

TEST(CountingSemaphore, ReturnedPermitGoesToTheOldestWaiterNotToANewcomer) {
  ManualRuntime rt;
  CountingSemaphore semaphore(1);
  auto held = semaphore.try_acquire();
  ASSERT_TRUE(held);
  std::vector<std::string> order;
  auto waiter = rt.start(take_and_note(&semaphore, &order, "waiter", &rt.clock, 0s));
  rt.drain();
  held.reset();
  // Handed over while the waiter has not run yet: nothing is free for try_acquire.
  EXPECT_FALSE(semaphore.try_acquire());
  rt.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"waiter"}));
  EXPECT_EQ(semaphore.available(), 1u);
}

TEST(CountingSemaphore, ClosingEndsWaitersWithoutAPermitAndRefusesNewOnes) {
  ManualRuntime rt;
  CountingSemaphore semaphore(1);
  auto held = semaphore.try_acquire();
  std::vector<std::string> order;
  auto first = rt.start(take_and_note(&semaphore, &order, "first", &rt.clock, 0s));
  auto second = rt.start(take_and_note(&semaphore, &order, "second", &rt.clock, 0s));
  rt.drain();
  EXPECT_EQ(semaphore.waiters(), 2u);

  // The only permit is still held here, so the two waits can end only through the close.
  semaphore.close();
  rt.drain();
  ASSERT_TRUE(first->done());
  ASSERT_TRUE(second->done());
  EXPECT_FALSE(*first->value);
  EXPECT_FALSE(*second->value);
  EXPECT_TRUE(order.empty());

  auto late = rt.start(take_and_note(&semaphore, &order, "late", &rt.clock, 0s));
  rt.drain();
  ASSERT_TRUE(late->done());
  EXPECT_FALSE(*late->value);
  EXPECT_FALSE(semaphore.try_acquire());
  // A permit held across the close still returns.
  held.reset();
  EXPECT_EQ(semaphore.available(), 1u);
}

TEST(CountingSemaphore, CancelledWaiterLeavesTheLine) {
  ManualRuntime rt;
  CountingSemaphore semaphore(1);
  CancelSignal cancel;
  auto held = semaphore.try_acquire();
  std::vector<std::string> order;
  auto quitter = rt.start(run_or_cancel(rt.clock, cancel, 2s, semaphore.acquire()));
  rt.drain();
  auto patient = rt.start(take_and_note(&semaphore, &order, "patient", &rt.clock, 0s));
  rt.drain();
  EXPECT_EQ(semaphore.waiters(), 2u);

  rt.advance(2s);
  ASSERT_TRUE(quitter->done());
  EXPECT_EQ(semaphore.waiters(), 1u);
  // The quitter stood ahead of patient. Had it stayed in line, the returned permit would go to a
  // wait that nobody resumes.
  held.reset();
  rt.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"patient"}));
  EXPECT_EQ(semaphore.available(), 1u);
}

TEST(CountingSemaphore, PermitHandedToAWaiterThatLostItsRaceComesBack) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    detail::seed_random_start(seed);
    ManualRuntime rt;
    CountingSemaphore semaphore(1);
    CancelSignal cancel;
    auto held = semaphore.try_acquire();
    auto racer = rt.start(run_or_cancel(rt.clock, cancel, 2s, semaphore.acquire()));
    rt.drain();
    // Moves the clock without draining, so the time limit and the returned permit are both there
    // before the racer runs again.
    rt.clock.advance_to(rt.clock.start() + 2s);
    held.reset();
    rt.drain();
    ASSERT_TRUE(racer->done());
    // If the race ended with the permit as its value, the result still holds it. Dropping the
    // result must bring the count back to 1 whichever branch won.
    racer->value.reset();
    EXPECT_EQ(semaphore.available(), 1u) << "seed " << seed;
  }
}

}  // namespace
}  // namespace kovra::runtime::async
