#pragma once

// Whether the window "main" can be seen, from its own state as Windows keeps it: shown or hidden
// (to the tray), minimised, and cloaked (on another virtual desktop, among others). Windows does
// not say whether other windows cover it.

#include "app/shell/window_sight.h"

#include <windows.h>

namespace kovra::app {

// Whether DwmGetWindowAttribute's answer for DWMWA_CLOAKED, its result and the value it wrote,
// says the window is cloaked: by its program, by the shell (another virtual desktop) or through
// its owner. A failed call never hides the window.
[[nodiscard]] bool cloaked(HRESULT result, DWORD value);

[[nodiscard]] WindowSightFacts window_sight_facts(HWND window);

}  // namespace kovra::app
