#pragma once

namespace kovra::app {

// The size the window opens with, and the least it may be made, on a work area of the given size:
// never larger than the work area.
struct WindowSizes {
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};
[[nodiscard]] WindowSizes window_sizes(int work_width, int work_height);

}  // namespace kovra::app
