/*
 * Checks that a window counts as elsewhere only when its desktop and the current one are both
 * known and differ, and the window is not on all desktops.
 */
#include "app/linux/workspace.h"

#include <gtest/gtest.h>

namespace kovra::app {
namespace {

TEST(Workspace, OnlyAKnownOtherDesktopHidesTheWindow) {
  struct Case {
    std::optional<std::uint32_t> window, current;
    bool elsewhere;
  };
  for (const Case& c : {
           Case{0, 0, false},
           Case{2, 2, false},
           Case{0, 1, true},
           Case{3, 0, true},
           Case{kAllDesktops, 1, false},
           Case{kAllDesktops, 0, false},
           Case{std::nullopt, 1, false},
           Case{1, std::nullopt, false},
           Case{std::nullopt, std::nullopt, false},
       }) {
    // 99 stands for a missing value in the failure message only; the call gets the optional
    // itself.
    EXPECT_EQ(on_other_workspace(c.window, c.current), c.elsewhere)
        << c.window.value_or(99) << " " << c.current.value_or(99);
  }
}

}  // namespace
}  // namespace kovra::app
