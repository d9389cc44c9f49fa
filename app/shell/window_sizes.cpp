#include "app/shell/window_sizes.h"

#include "app/app_identity.h"

#include <algorithm>

namespace kovra::app {

WindowSizes window_sizes(int work_width, int work_height) {
  WindowSizes s;
  s.width = std::clamp(work_width, 1, kWindowWidth);
  s.height = std::clamp(work_height, 1, kWindowHeight);
  // A minimum above the work area would push the window off the screen.
  s.min_width = std::min(kWindowMinWidth, s.width);
  s.min_height = std::min(kWindowMinHeight, s.height);
  return s;
}

}  // namespace kovra::app
