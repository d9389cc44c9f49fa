#include "app/linux/graphics_renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace kovra::app {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;
using GetString = const unsigned char* (*)(unsigned);

EGLDisplay egl_display(GdkDisplay* display) {
  if (display && GDK_IS_X11_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display),
                                 nullptr);
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// The renderer's name with a context of its own made current for the moment; whatever context
// was current before is current again afterwards.
std::optional<std::string> renderer_name(EGLDisplay display) {
  if (!eglBindAPI(EGL_OPENGL_ES_API))
    return std::nullopt;
  const EGLint config_attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                                      EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (!eglChooseConfig(display, config_attributes, &config, 1, &configs) || configs < 1)
    return std::nullopt;
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT)
    return std::nullopt;
  const EGLint surface_attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes);
  const EGLDisplay was_display = eglGetCurrentDisplay();
  const EGLContext was_context = eglGetCurrentContext();
  const EGLSurface was_draw = eglGetCurrentSurface(EGL_DRAW);
  const EGLSurface was_read = eglGetCurrentSurface(EGL_READ);
  std::optional<std::string> name;
  if (surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
    const auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    const unsigned char* text = get_string ? get_string(kGlRenderer) : nullptr;
    if (text)
      name = reinterpret_cast<const char*>(text);
    if (was_context != EGL_NO_CONTEXT)
      eglMakeCurrent(was_display, was_draw, was_read, was_context);
    else
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE)
    eglDestroySurface(display, surface);
  eglDestroyContext(display, context);
  return name;
}

}  // namespace

bool is_software_renderer(std::string_view name) {
  std::string lower(name);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe",
                                                                "swiftshader", "software"};
  return std::ranges::any_of(kSoftware,
                             [&](std::string_view word) { return lower.contains(word); });
}

GraphicsRenderer display_graphics_renderer(GdkDisplay* display) {
  EGLDisplay egl = egl_display(display);
  // The display is the web view's as well: it stays initialised, as the web view keeps it.
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr))
    return {.name = "no EGL", .software = true};
  auto name = renderer_name(egl);
  if (!name)
    return {.name = "no OpenGL ES context", .software = true};
  return {.name = *name, .software = is_software_renderer(*name)};
}

}  // namespace kovra::app
