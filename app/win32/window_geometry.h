#pragma once

// Where the window "main" goes and how its borderless frame answers the pointer, in the physical
// pixels of its monitor. Pure: the window asks the system for the work area and the scale and
// hands them here.

#include "app/shell/window_controls.h"

#include <windows.h>

namespace kovra::app {

// The logical pixels of the application configuration at the monitor's `dpi` (96 is 100 %).
[[nodiscard]] int physical_pixels(int logical, UINT dpi);

// The window's rectangle when it opens: 1600 x 900 logical pixels at `dpi`, no larger than the
// work area, centred in it.
[[nodiscard]] RECT opening_rect(const RECT& work_area, UINT dpi);

// The least size the user may make the window on that monitor: 1280 x 720 logical pixels, no
// larger than the work area.
[[nodiscard]] SIZE minimum_size(const RECT& work_area, UINT dpi);

// The hit-test code of the frame's edge that a resize drag starts from.
[[nodiscard]] LRESULT resize_hit_code(ResizeEdge edge);

// The frame's answer for a point (screen coordinates) of a window at `window` whose resize band
// is `border` pixels wide: an edge or corner inside the band, else the client area. A maximised
// or full-screen window has no band.
[[nodiscard]] LRESULT frame_hit(POINT point, const RECT& window, int border);

}  // namespace kovra::app
