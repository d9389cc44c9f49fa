#pragma once

// The tray icon "main" with its menu "Open launcher" / "Quit", as an indicator of the tray hosts
// of Linux desktops, and as an icon of the older system trays (XEmbed) while no such host is there.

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

  // Whether the icon is on screen: a tray host shows the indicator, or a system tray holds the
  // icon made in its place. Trays come and go and neither kind reports a failure when there is
  // none, so a hidden window is reachable through the tray only while this holds.
  [[nodiscard]] bool shown() const { return host_shows_ || tray_holds_; }
  // Called on every change of `shown`.
  void on_shown_changed(std::function<void(bool)> handler);

  // The hover text of the icon made for the older system trays; none while there is no such icon.
  [[nodiscard]] std::optional<std::string> status_icon_tooltip() const;

  struct Parts;
  // The icon made for the older system trays while no tray host is there.
  struct StatusIcon;

 private:
  explicit LauncherTray(TrayActions actions);
  void set_shown_by(bool& which, bool value);

  TrayActions actions_;
  std::unique_ptr<Parts> parts_;
  bool host_shows_ = false;
  bool tray_holds_ = false;
  std::function<void(bool)> shown_handler_;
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
