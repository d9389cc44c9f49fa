#include "app/shell/window_sizes.h"

#include <gtest/gtest.h>

#include <tuple>

namespace kovra::app {
namespace {

TEST(WindowSizes, StayWithinTheWorkArea) {
  struct Case {
    int work_width, work_height;
    WindowSizes expected;
  };
  for (const auto& c : {
           Case{1920, 1040, {1600, 900, 1280, 720}},
           Case{1600, 900, {1600, 900, 1280, 720}},
           Case{1366, 728, {1366, 728, 1280, 720}},
           Case{1280, 720, {1280, 720, 1280, 720}},
           Case{1024, 600, {1024, 600, 1024, 600}},
           Case{0, -5, {1, 1, 1, 1}},
       }) {
    const auto s = window_sizes(c.work_width, c.work_height);
    EXPECT_EQ(
        std::tie(s.width, s.height, s.min_width, s.min_height),
        std::tie(c.expected.width, c.expected.height, c.expected.min_width, c.expected.min_height))
        << c.work_width << "x" << c.work_height;
  }
}

}  // namespace
}  // namespace kovra::app
