/*
 * Converts between a monitor's physical pixels and logical ones, and classifies points on the
 * window's frame. Opening and minimum sizes share one path: the work area is scaled down to
 * logical pixels, sized by window_sizes, scaled back up and capped. Nothing is stored between
 * calls.
 */
#include "app/win32/window_geometry.h"

#include "app/shell/window_sizes.h"

#include <algorithm>

namespace kovra::app {

namespace {

constexpr int kLogicalDpi = USER_DEFAULT_SCREEN_DPI;

int logical_pixels(int physical, UINT dpi) {
  return ::MulDiv(physical, kLogicalDpi, static_cast<int>(dpi));
}

// The configuration's sizes for a work area, in physical pixels, never above the work area (the
// rounding of the scale may not push them past it).
WindowSizes physical_sizes(const RECT& work, UINT dpi) {
  const int work_width = work.right - work.left;
  const int work_height = work.bottom - work.top;
  const WindowSizes logical =
      window_sizes(logical_pixels(work_width, dpi), logical_pixels(work_height, dpi));
  // MulDiv rounds to nearest, so the round trip can gain a pixel: at 144 dpi a work width of 1366
  // becomes 911 logical, which scales back to 1367.
  return {.width = std::min(physical_pixels(logical.width, dpi), work_width),
          .height = std::min(physical_pixels(logical.height, dpi), work_height),
          .min_width = std::min(physical_pixels(logical.min_width, dpi), work_width),
          .min_height = std::min(physical_pixels(logical.min_height, dpi), work_height)};
}

}  // namespace

int physical_pixels(int logical, UINT dpi) {
  return ::MulDiv(logical, static_cast<int>(dpi), kLogicalDpi);
}

RECT opening_rect(const RECT& work_area, UINT dpi) {
  const WindowSizes s = physical_sizes(work_area, dpi);
  // The work area's own origin is added because a monitor need not start at 0; a width of 1600 in
  // 0..1920 gives left 160.
  const int left = work_area.left + (work_area.right - work_area.left - s.width) / 2;
  const int top = work_area.top + (work_area.bottom - work_area.top - s.height) / 2;
  return {left, top, left + s.width, top + s.height};
}

SIZE minimum_size(const RECT& work_area, UINT dpi) {
  const WindowSizes s = physical_sizes(work_area, dpi);
  return {s.min_width, s.min_height};
}

LRESULT resize_hit_code(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::North:
      return HTTOP;
    case ResizeEdge::South:
      return HTBOTTOM;
    case ResizeEdge::West:
      return HTLEFT;
    case ResizeEdge::East:
      return HTRIGHT;
    case ResizeEdge::NorthWest:
      return HTTOPLEFT;
    case ResizeEdge::NorthEast:
      return HTTOPRIGHT;
    case ResizeEdge::SouthWest:
      return HTBOTTOMLEFT;
    case ResizeEdge::SouthEast:
      return HTBOTTOMRIGHT;
  }
  return HTCLIENT;
}

LRESULT frame_hit(POINT point, const RECT& window, int border) {
  if (point.x < window.left || point.x >= window.right || point.y < window.top ||
      point.y >= window.bottom)
    return HTNOWHERE;
  // Right and bottom are exclusive: for a window spanning 0..800 with border 8, x = 7 is west, 8
  // to 791 is neither, and 792 is east. With border 0 no inside point matches, leaving HTCLIENT.
  const bool west = point.x < window.left + border;
  const bool east = point.x >= window.right - border;
  const bool north = point.y < window.top + border;
  const bool south = point.y >= window.bottom - border;
  // Corners are settled within the north and south rows, so the plain west and east tests below
  // see only the sides between them.
  if (north)
    return west ? HTTOPLEFT : east ? HTTOPRIGHT : HTTOP;
  if (south)
    return west ? HTBOTTOMLEFT : east ? HTBOTTOMRIGHT : HTBOTTOM;
  if (west)
    return HTLEFT;
  if (east)
    return HTRIGHT;
  return HTCLIENT;
}

}  // namespace kovra::app
