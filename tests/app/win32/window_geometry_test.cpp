// Where the window opens and what the least size is, on work areas of several sizes, places and
// scales; how the frame answers the pointer. Per-monitor scales other than the test monitor's
// cannot be had under Wine, so they are checked here on the numbers.

#include "app/win32/window_geometry.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kovra::test {
namespace {

using app::ResizeEdge;

struct Placement {
  const char* name;
  RECT work;
  UINT dpi;
  RECT opens;
  SIZE least;
};

TEST(WindowGeometry, OpensAtTheConfiguredSizeNoLargerThanTheWorkAreaAndCentredInIt) {
  const Placement cases[] = {
      // 1600 x 900 in the middle of a full-HD screen less its taskbar.
      {"full HD", {0, 0, 1920, 1040}, 96, {160, 70, 1760, 970}, {1280, 720}},
      // A work area smaller than the window: the window fills it, and the least size is no
      // larger than the work area either.
      {"small screen", {0, 0, 1366, 728}, 96, {0, 0, 1366, 728}, {1280, 720}},
      {"smaller than the least", {0, 0, 1024, 700}, 96, {0, 0, 1024, 700}, {1024, 700}},
      // A second monitor to the left of the first, its taskbar on top.
      {"second monitor", {-2560, 40, 0, 1440}, 96, {-2080, 290, -480, 1190}, {1280, 720}},
      // 150 %: 2400 x 1350 physical pixels.
      {"150 percent", {0, 0, 3840, 2100}, 144, {720, 375, 3120, 1725}, {1920, 1080}},
      // 200 % on a work area of 1280 x 700 logical pixels.
      {"200 percent, small", {0, 0, 2560, 1400}, 192, {0, 0, 2560, 1400}, {2560, 1400}},
      // 125 % where the logical work area rounds: never past the physical one.
      {"125 percent", {0, 0, 1920, 1032}, 120, {0, 0, 1920, 1032}, {1600, 900}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT opens = app::opening_rect(c.work, c.dpi);
    EXPECT_EQ(opens.left, c.opens.left);
    EXPECT_EQ(opens.top, c.opens.top);
    EXPECT_EQ(opens.right, c.opens.right);
    EXPECT_EQ(opens.bottom, c.opens.bottom);
    const SIZE least = app::minimum_size(c.work, c.dpi);
    EXPECT_EQ(least.cx, c.least.cx);
    EXPECT_EQ(least.cy, c.least.cy);
  }
}

TEST(WindowGeometry, ResizeEdgesStartTheFramesOwnSizingFromThatEdge) {
  const std::pair<ResizeEdge, LRESULT> cases[] = {
      {ResizeEdge::North, HTTOP},
      {ResizeEdge::South, HTBOTTOM},
      {ResizeEdge::West, HTLEFT},
      {ResizeEdge::East, HTRIGHT},
      {ResizeEdge::NorthWest, HTTOPLEFT},
      {ResizeEdge::NorthEast, HTTOPRIGHT},
      {ResizeEdge::SouthWest, HTBOTTOMLEFT},
      {ResizeEdge::SouthEast, HTBOTTOMRIGHT},
  };
  for (const auto& [edge, code] : cases)
    EXPECT_EQ(app::resize_hit_code(edge), code) << app::resize_edge_name(edge);
}

TEST(WindowGeometry, TheFrameResizesFromItsBandAndIsClientInside) {
  const RECT window{100, 100, 500, 400};
  const struct {
    POINT at;
    int band;
    LRESULT hit;
  } cases[] = {
      {{300, 250}, 8, HTCLIENT},
      {{100, 250}, 8, HTLEFT},
      {{499, 250}, 8, HTRIGHT},
      {{300, 100}, 8, HTTOP},
      {{300, 399}, 8, HTBOTTOM},
      {{103, 103}, 8, HTTOPLEFT},
      {{496, 104}, 8, HTTOPRIGHT},
      {{101, 398}, 8, HTBOTTOMLEFT},
      {{499, 399}, 8, HTBOTTOMRIGHT},
      {{107, 250}, 8, HTLEFT},
      {{108, 250}, 8, HTCLIENT},
      {{500, 250}, 8, HTNOWHERE},
      // Maximised or full screen: no band at all.
      {{100, 100}, 0, HTCLIENT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::frame_hit(c.at, window, c.band), c.hit) << c.at.x << "," << c.at.y;
}

}  // namespace
}  // namespace kovra::test
