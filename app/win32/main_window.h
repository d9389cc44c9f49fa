#pragma once

// The window "main" on Windows: a Win32 window without the system's title bar and frame (the
// page draws its own) that keeps the system's shadow, snapping and resizing, with the web view
// filling it. It serves the page and the covers to the view, takes the page's commands and window
// operations, sends the page its events, keeps the view on the page, and holds the tray.
//
// The object is a handle: the window's state lives on the window's thread, with the window, so
// that the handle may be dropped on any thread (the snapshot forwarder may hold the last
// reference); the window then ends on a later turn of its own loop.

#include "app/shell/main_window.h"
#include "app/shell/window_controls.h"
#include "app/win32/web_host.h"

#include <windows.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kovra::app {

struct Win32WindowOptions {
  // Makes the web view inside the window (WebView2 in the program, a fake in tests).
  WebHostFactory web_host;
  // The web view's profile, with the page's local storage.
  std::filesystem::path user_data_folder;
  // The document answered for every path of the page's origin, and the policy sent with it.
  std::string_view page;
  std::string policy;
  // The page interface, run in every document before the document's own scripts.
  std::string page_script;
  // Whether the pointer's primary button is down now; the system's answer when not set.
  std::function<bool()> button_held;
  // The clock of the bounds on the view's recoveries; the steady clock when not set.
  std::function<std::chrono::steady_clock::time_point()> now;
};

class Win32MainWindow final : public MainWindow {
 public:
  struct Shared;
  class Frame;

  // Makes and shows the window on the calling thread, which becomes the window's thread, and
  // starts making its web view; the page is not loaded yet.
  [[nodiscard]] static std::expected<std::shared_ptr<Win32MainWindow>, std::string> create(
      Win32WindowOptions options);
  explicit Win32MainWindow(std::shared_ptr<Shared> shared);
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  void post(std::function<void()> job) override;
  void set_hooks(std::unique_ptr<LauncherHooks> hooks) override;
  void on_refusal(std::function<void(const std::string&)> report) override;
  void on_view_failure(std::function<void(const std::string&)> report) override;
  void load_page() override;
  [[nodiscard]] std::expected<void, std::string> build_tray(TrayActions actions) override;
  void set_tray_language(core::Language language) override;
  [[nodiscard]] bool tray_shown() const override;
  void restore_main_window() override;
  void hide_main_window() override;
  void minimise_main_window() override;
  void emit(std::string_view event, const std::string& json) override;

  // Runs the thread's message loop until the window is gone: 0 once it was closed (by the page,
  // the user or quit()), kStartFailed when its web view could not be made.
  [[nodiscard]] int run();
  // Ends the window on a later turn of its loop (the tray's "Quit"); callable from any thread.
  void quit();
  // Why the window ended without starting, once it did so; empty words otherwise.
  [[nodiscard]] WebHostFailure start_failure() const;

  // The window while it exists, and its operations as the page calls them; on its thread.
  [[nodiscard]] HWND handle() const;
  [[nodiscard]] WindowControls* controls() const;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace kovra::app
