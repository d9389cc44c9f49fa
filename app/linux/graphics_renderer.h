#pragma once

// Which renderer draws the web view's graphics on the window's display. The web view hides the
// renderer's name from the page, so the window reads it itself and tells the page: on a software
// renderer the page draws its map on a 2D canvas instead of WebGL.

#include <gdk/gdk.h>

#include <string>
#include <string_view>

namespace kovra::app {

struct GraphicsRenderer {
  // The renderer's own name, or why there is none.
  std::string name;
  bool software = false;
};

// Whether a renderer's name is one of the software rasterisers.
[[nodiscard]] bool is_software_renderer(std::string_view name);

// Reads the OpenGL ES renderer of the display's EGL. Without EGL or a context the web view has no
// GPU either, and draws in software.
[[nodiscard]] GraphicsRenderer display_graphics_renderer(GdkDisplay* display);

}  // namespace kovra::app
