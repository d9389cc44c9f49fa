#pragma once

// Which workspace a window is on, as the window manager says through its desktop properties
// (_NET_WM_DESKTOP on the window, _NET_CURRENT_DESKTOP on the root), and the watch on the root's.

#include <gdk/gdk.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace kovra::app {

// The window's desktop number when it shows on every desktop.
inline constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

// Whether the window is on a workspace that is not on screen. A property that is not there (no
// window manager, or one without workspaces) never hides the window.
[[nodiscard]] bool on_other_workspace(std::optional<std::uint32_t> window_desktop,
                                      std::optional<std::uint32_t> current_desktop);

// The desktop number a window's property holds (a CARDINAL), none when it holds none.
[[nodiscard]] std::optional<std::uint32_t> desktop_property(GdkWindow* window,
                                                            const char* property);
[[nodiscard]] std::optional<std::uint32_t> window_desktop(GdkWindow* window);
[[nodiscard]] std::optional<std::uint32_t> current_desktop(GdkWindow* root);

// Calls `changed` each time the root's current desktop is set, while it lives; on the thread of
// GDK's loop.
class CurrentDesktopWatch {
 public:
  CurrentDesktopWatch(GdkWindow* root, std::function<void()> changed);
  ~CurrentDesktopWatch();
  CurrentDesktopWatch(const CurrentDesktopWatch&) = delete;
  CurrentDesktopWatch& operator=(const CurrentDesktopWatch&) = delete;

 private:
  static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self);

  GdkWindow* root_;
  unsigned long atom_;
  std::function<void()> changed_;
};

}  // namespace kovra::app
