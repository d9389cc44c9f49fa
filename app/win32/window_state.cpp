/*
 * Gathers the system's visibility facts about a window; a failed cloak query counts as not
 * cloaked.
 */
#include "app/win32/window_state.h"

#include <dwmapi.h>

namespace kovra::app {

bool cloaked(HRESULT result, DWORD value) {
  return SUCCEEDED(result) && value != 0;
}

WindowSightFacts window_sight_facts(HWND window) {
  DWORD value = 0;
  const HRESULT result = ::DwmGetWindowAttribute(window, DWMWA_CLOAKED, &value, sizeof value);
  // `covered` is not measured here and is always reported false.
  return {.shown = ::IsWindowVisible(window) != FALSE,
          .minimised = ::IsIconic(window) != FALSE,
          .elsewhere = cloaked(result, value),
          .covered = false};
}

}  // namespace kovra::app
