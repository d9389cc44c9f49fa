#pragma once

// The tray icon "main" with its menu "Open launcher" / "Quit", as an indicator of the tray hosts
// of Linux desktops.

#include "app/shell/main_window.h"
#include "app/shell/tray_texts.h"
#include "core/records/settings.h"

#include <glib-object.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::app {

class LauncherTray {
 public:
  // Builds the icon with the English texts. `icon_folder` receives the icon file that the tray host
  // reads (none: the icon has no picture). Runs on the window's thread, like every member.
  [[nodiscard]] static std::expected<std::unique_ptr<LauncherTray>, std::string> build(
      TrayActions actions, const std::optional<std::filesystem::path>& icon_folder);
  ~LauncherTray();
  LauncherTray(const LauncherTray&) = delete;
  LauncherTray& operator=(const LauncherTray&) = delete;

  void set_language(core::Language language);
  [[nodiscard]] std::string open_label() const;
  [[nodiscard]] std::string quit_label() const;

  // Whether a tray host shows the icon. Hosts come and go; the indicator reports no failure when
  // there is none, so a hidden window is reachable through the tray only while this holds.
  [[nodiscard]] bool connected() const { return connected_; }
  void on_connection_changed(std::function<void(bool)> handler);

  struct Parts;

 private:
  explicit LauncherTray(TrayActions actions);

  TrayActions actions_;
  std::unique_ptr<Parts> parts_;
  bool connected_ = false;
  std::function<void(bool)> connection_handler_;
};

// The indicator's signal for the tray host's primary activation, its left click: a signal without
// an answer, by either name that indicator libraries give it ("activate-event", "activate"); none
// when `indicator_type` has no such signal. Indicator libraries before that signal tell the host
// of no primary activation, and hosts then open the menu on the left click.
[[nodiscard]] const char* primary_activate_signal(GType indicator_type);

// Connects `handler` with `data` to `instance`'s primary activation signal, whatever the signal's
// arguments; false when its type has none.
bool connect_primary_activate(gpointer instance, void (*handler)(gpointer data), gpointer data);

}  // namespace kovra::app
