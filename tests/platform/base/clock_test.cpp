#include "platform/base/clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/manual_clock.h"

namespace kovra::platform {
namespace {

using namespace std::chrono_literals;

TEST(WallClock, UnixTimeIsWholeSecondsAndNothingBefore1970) {
  test::ManualWallClock wall;
  EXPECT_EQ(wall.unix_now(), 0U);
  EXPECT_EQ(wall.unix_seconds(), 0U);
  wall.set(std::chrono::system_clock::time_point(1500ms));
  EXPECT_EQ(wall.unix_now(), 1U);
  EXPECT_EQ(wall.unix_seconds(), 1U);
  wall.set(std::chrono::system_clock::time_point(-500ms));
  EXPECT_EQ(wall.unix_now(), 0U);
  EXPECT_EQ(wall.unix_seconds(), std::nullopt);
  wall.set_unix_seconds(1'700'000'000);
  EXPECT_EQ(wall.unix_now(), 1'700'000'000U);
  EXPECT_EQ(wall.unix_seconds(), 1'700'000'000U);
}

TEST(WallClock, SystemClockReadsThePresent) {
  const auto now = system_wall_clock()->unix_seconds();
  ASSERT_TRUE(now);
  EXPECT_GT(*now, 1'600'000'000U);
  EXPECT_EQ(system_wall_clock(), system_wall_clock());
}

}  // namespace
}  // namespace kovra::platform
