#include "app/linux/workspace.h"

#include <gdk/gdkx.h>

#include <cstring>
#include <utility>

namespace kovra::app {

bool on_other_workspace(std::optional<std::uint32_t> window_desktop,
                        std::optional<std::uint32_t> current_desktop) {
  return window_desktop && current_desktop && *window_desktop != kAllDesktops &&
         *window_desktop != *current_desktop;
}

std::optional<std::uint32_t> desktop_property(GdkWindow* window, const char* property) {
  if (!window)
    return std::nullopt;
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  const gboolean got = gdk_property_get(window, gdk_atom_intern_static_string(property),
                                        gdk_atom_intern_static_string("CARDINAL"), 0, 1, FALSE,
                                        &type, &format, &length, &data);
  std::optional<std::uint32_t> desktop;
  // GDK hands a 32-bit property over as the client library does: one long an item.
  gulong value = 0;
  if (got && data && format == 32 && length >= static_cast<gint>(sizeof value)) {
    std::memcpy(&value, data, sizeof value);
    desktop = static_cast<std::uint32_t>(value);
  }
  g_free(data);
  return desktop;
}

std::optional<std::uint32_t> window_desktop(GdkWindow* window) {
  return desktop_property(window, "_NET_WM_DESKTOP");
}

std::optional<std::uint32_t> current_desktop(GdkWindow* root) {
  return desktop_property(root, "_NET_CURRENT_DESKTOP");
}

CurrentDesktopWatch::CurrentDesktopWatch(GdkWindow* root, std::function<void()> changed)
    : root_(GDK_WINDOW(g_object_ref(root))),
      atom_(gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(root),
                                                  "_NET_CURRENT_DESKTOP")),
      changed_(std::move(changed)) {
  gdk_window_set_events(
      root_, static_cast<GdkEventMask>(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, &CurrentDesktopWatch::on_root_event, this);
}

CurrentDesktopWatch::~CurrentDesktopWatch() {
  gdk_window_remove_filter(root_, &CurrentDesktopWatch::on_root_event, this);
  g_object_unref(root_);
}

GdkFilterReturn CurrentDesktopWatch::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  auto* watch = static_cast<CurrentDesktopWatch*>(self);
  if (event->type == PropertyNotify && event->xproperty.atom == watch->atom_)
    watch->changed_();
  return GDK_FILTER_CONTINUE;
}

}  // namespace kovra::app
