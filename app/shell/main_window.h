#pragma once

// The launcher's window as setup, the snapshot forwarder and the commands reach it, the same on
// both systems: the GTK window with WebKit on Linux, the Win32 window with WebView2 on Windows.
// Members run on the window's thread unless they say otherwise. Its owners hold it by shared_ptr;
// the snapshot forwarder holds it weakly and may let go of the last reference on its own thread, so
// an implementation ends itself on the window's thread whichever thread drops it.

#include "app/shell/launcher_hooks.h"
#include "core/records/settings.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::app {

// What the tray's menu and its icon do.
struct TrayActions {
  std::function<void()> open;
  std::function<void()> quit;
};

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // Runs `job` on the window's thread after every job posted before it; callable from any thread.
  // Jobs posted once the window's loop has ended are dropped unrun.
  virtual void post(std::function<void()> job) = 0;

  // The launcher behind the page; until it is set commands are refused as "not ready".
  virtual void set_hooks(std::unique_ptr<LauncherHooks> hooks) = 0;
  // Told of every navigation, new window and permission that the view refused, in words.
  virtual void on_refusal(std::function<void(const std::string&)> report) = 0;
  // Told when the web view's own processes fail, in words; a window whose view reports no such
  // failure never calls it.
  virtual void on_view_failure(std::function<void(const std::string&)> /*report*/) {}
  // Loads the page; setup has run by then, so the first command finds the launcher.
  virtual void load_page() = 0;

  // Builds the tray icon "main" with the English texts; a failure text leaves the window without
  // a tray.
  [[nodiscard]] virtual std::expected<void, std::string> build_tray(TrayActions actions) = 0;
  // Relabels the tray's menu; nothing without a tray.
  virtual void set_tray_language(core::Language language) = 0;
  // Whether a tray icon is on screen through which a hidden window can come back; any thread.
  [[nodiscard]] virtual bool tray_shown() const = 0;

  // Unminimises, shows and focuses the window; each step is tried even when one before failed.
  virtual void restore_main_window() = 0;
  virtual void hide_main_window() = 0;
  virtual void minimise_main_window() = 0;
  // Sends an event to the page while the view shows the launcher's page; dropped otherwise, and
  // dropped when `json` is not UTF-8.
  virtual void emit(std::string_view event, const std::string& json) = 0;
};

// Brings the window "main" back (unminimised, shown, focused) while it exists; on its thread.
void restore_main_window(const std::weak_ptr<MainWindow>& window);

// A second start of the program handed its turn to this one: its command line and folder are
// dropped unread, and the window "main" comes back. On the window's thread.
void on_second_instance(const std::weak_ptr<MainWindow>& window);

// A window event as a window reports it: the window's label and, for a change of the focus,
// whether the window has the focus now.
struct WindowEvent {
  std::string_view label;
  std::optional<bool> focused;
};

// The window-event handler: a focus change of the window "main" reaches the coordinator once there
// is one (`hooks` set); every other event, of any window, is left alone.
void on_main_window_event(const WindowEvent& event, LauncherHooks* hooks);

}  // namespace kovra::app
