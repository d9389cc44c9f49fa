#pragma once

// The launcher with its window on Windows, from the check for the WebView2 Runtime to the end of
// the window's loop.

#include "app/win32/web_host.h"
#include "app/win32/webview2/webview2_host.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kovra::app {

// The web view the program was built with: the installed runtime's version (or why there is
// none) and the factory of its views.
struct InstalledWebView {
  std::function<std::expected<std::string, Webview2RuntimeFailure>()> runtime;
  WebHostFactory factory;
};

// WebView2 where the build had its SDK; else a loader that is missing.
[[nodiscard]] InstalledWebView installed_web_view();

// The web view's profile folder: the user's local application data joined with the application's
// identifier and "webview" (never beside the program, whose folder the user may not write); none
// when the system names no such folder.
[[nodiscard]] std::optional<std::filesystem::path> web_view_profile_folder();

// Checks for the runtime before any window exists, then makes the window, runs setup, loads the
// page and runs the window's loop: the process's exit code (0 after the window closed or the
// tray's "Quit", kStartFailed when the window could not start).
[[nodiscard]] int run_window_launcher(const InstalledWebView& web_view);

}  // namespace kovra::app
