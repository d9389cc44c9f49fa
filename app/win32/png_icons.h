#pragma once

// Icons of the window and the tray, made from the program's own PNG images (app/embedded.h),
// which Windows takes as icon images as they are.

#include <windows.h>

#include <span>

namespace kovra::app {

// The width of a PNG image from its header; 0 when the bytes are no PNG image.
[[nodiscard]] int png_width(std::span<const unsigned char> png);

// An icon of `pixels` square made from the smallest embedded image at least that large (the
// largest when none is); none when the system cannot make it. The caller destroys it.
[[nodiscard]] HICON embedded_icon(int pixels);

}  // namespace kovra::app
