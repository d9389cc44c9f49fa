#include "app/win32/view_recovery.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kovra::app {
namespace {

using namespace std::chrono_literals;

TEST(ViewRecoveryTest, AllowsTheLimitWithinTheSpanAndMoreOnlyAsTheOldOnesLeaveIt) {
  ViewRecovery recovery(3, 10min);
  const ViewRecovery::Clock::time_point start{};
  EXPECT_TRUE(recovery.allow(start));
  EXPECT_TRUE(recovery.allow(start + 1min));
  EXPECT_TRUE(recovery.allow(start + 2min));
  EXPECT_FALSE(recovery.allow(start + 3min));
  // A refused one is not counted; the first leaves the span ten minutes after it.
  EXPECT_FALSE(recovery.allow(start + 10min - 1ns));
  EXPECT_TRUE(recovery.allow(start + 10min));
  EXPECT_FALSE(recovery.allow(start + 10min));
  EXPECT_TRUE(recovery.allow(start + 30min));
}

}  // namespace
}  // namespace kovra::app
