#pragma once

// The tray icon "main" on Windows: the program's icon with the tooltip "KOVRA" in the
// notification area, and its menu "open" / "quit" in the page's language. A left click (taken
// when the button is released) or a double click opens the window; the right click shows the
// menu; other buttons do nothing. When a taskbar starts (Explorer restarted, or came after the
// launcher), the icon is added to it.

#include "app/shell/main_window.h"
#include "core/records/settings.h"

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace kovra::app {

enum class TrayAction { Open, Menu, Nothing };

// What the icon does for one notification of its callback (NOTIFYICON_VERSION_4: the event in the
// low word of lParam).
[[nodiscard]] TrayAction tray_action(UINT event);

// The menu: "open" then "quit", plain and enabled.
class TrayMenu {
 public:
  static constexpr UINT kOpen = 1;
  static constexpr UINT kQuit = 2;

  // With the English texts; an empty menu when the system gives none.
  TrayMenu();
  ~TrayMenu();
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  [[nodiscard]] bool made() const { return menu_ != nullptr && items_ == 2; }
  void set_language(core::Language language);
  // An item's text, in UTF-8; empty for an id the menu does not hold.
  [[nodiscard]] std::string text(UINT id) const;
  [[nodiscard]] HMENU handle() const { return menu_; }

 private:
  HMENU menu_ = nullptr;
  int items_ = 0;
};

class LauncherTray {
 public:
  // The notification area's messages to the tray's window for its one icon.
  static constexpr UINT kCallbackMessage = WM_APP + 2;
  static constexpr UINT kIconId = 1;

  // Adds the icon; fails with the reason when the menu or the tray's window cannot be made. Where
  // no tray host takes the icon (no taskbar yet, or none in the session) the tray stays and adds it
  // when a taskbar starts. `shown` hears whether the icon is on screen, first at once and then
  // with every new taskbar. On the window's thread, like every member; the actions run there too.
  [[nodiscard]] static std::expected<std::unique_ptr<LauncherTray>, std::string> build(
      TrayActions actions, std::function<void(bool)> shown);
  ~LauncherTray();
  LauncherTray(const LauncherTray&) = delete;
  LauncherTray& operator=(const LauncherTray&) = delete;

  void set_language(core::Language language);
  [[nodiscard]] const TrayMenu& menu() const { return menu_; }
  // The hidden window that the notification area talks to.
  [[nodiscard]] HWND window() const { return window_; }

  struct Token;
  LauncherTray(const Token&, TrayActions actions, std::function<void(bool)> shown);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  [[nodiscard]] bool add();
  void on_notification(UINT event, POINT anchor);
  void show_menu(POINT at);

  TrayActions actions_;
  std::function<void(bool)> shown_;
  TrayMenu menu_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  UINT taskbar_created_ = 0;
};

}  // namespace kovra::app
