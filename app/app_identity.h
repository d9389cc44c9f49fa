#pragma once

// What the window program says of itself: its identity, its window and where its page lives.

#include <string_view>

namespace kovra::app {

inline constexpr std::string_view kAppId = "com.halbrek.kovralauncher";
// Asked alone, the Linux program answers "kovra <version>" and ends; the Windows program carries
// its version in its version resource.
inline constexpr std::string_view kVersionSwitch = "--version";
inline constexpr std::string_view kWindowTitle = "KOVRA";
inline constexpr std::string_view kMainWindowLabel = "main";
// The exit code of a launcher that could not start (its window, setup, or its data folder).
inline constexpr int kStartFailed = 101;

inline constexpr int kWindowWidth = 1600;
inline constexpr int kWindowHeight = 900;
inline constexpr int kWindowMinWidth = 1280;
inline constexpr int kWindowMinHeight = 720;
// Painted by the window and the web view behind the page, so nothing ever flashes white.
inline constexpr int kBackgroundRed = 5;
inline constexpr int kBackgroundGreen = 5;
inline constexpr int kBackgroundBlue = 6;

// Where a system's web view finds the page and the news covers. The page's origin keys its local
// storage, so neither system's ever changes between versions.
struct PageSite {
  std::string_view origin;
  // The page's address, loaded when the window opens.
  std::string_view address;
  // The page asks this and a cover's name.
  std::string_view cover_base;
  // The covers' source in the served policy's img-src.
  std::string_view cover_source;
};

// WebKit serves the page and the covers under schemes of the launcher's own.
inline constexpr PageSite kLinuxPageSite{.origin = "kovra://localhost",
                                         .address = "kovra://localhost/index.html",
                                         .cover_base = "cover://localhost/",
                                         .cover_source = "cover:"};
inline constexpr std::string_view kPageScheme = "kovra";
inline constexpr std::string_view kCoverScheme = "cover";

// WebView2 answers requests to hosts of its own under http: it lets the launcher answer them.
inline constexpr PageSite kWindowsPageSite{.origin = "http://kovra.localhost",
                                           .address = "http://kovra.localhost/index.html",
                                           .cover_base = "http://cover.localhost/",
                                           .cover_source = "http://cover.localhost"};

// The page's stored data lives in this folder of the data folder.
inline constexpr std::string_view kWebViewFolder = "webview";

}  // namespace kovra::app
