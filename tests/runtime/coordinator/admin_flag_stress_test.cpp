// Bounded run with real threads, for ThreadSanitizer: many elevated actions started at once, some
// of them ending unfinished and cleared later by another thread, never hold the administrator flag
// two at a time.

#include "runtime/coordinator/coordinator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kovra::runtime {
namespace {

TEST(AdminFlagStress, OneElevatedActionAtATime) {
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> granted{0};
  std::atomic<int> kept{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        auto guard = begin_admin_action();
        if (!guard) {
          continue;
        }
        ++granted;
        if (holders.fetch_add(1) != 0) {
          ++overlaps;
        }
        holders.fetch_sub(1);
        if (t == 0 && i % 7 == 0) {
          // Ended unfinished: the waiter for the elevated process clears the flag later.
          guard->keep_running();
          ++kept;
          std::thread waiter([] { end_admin_action(); });
          waiter.join();
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(granted.load(), 0);
  EXPECT_FALSE(admin_action_running());
}

}  // namespace
}  // namespace kovra::runtime
