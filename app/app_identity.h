#pragma once

// What the window program says of itself: its identity, its window and where its page lives.

#include <string_view>

namespace kovra::app {

inline constexpr std::string_view kAppId = "com.halbrek.kovralauncher";
inline constexpr std::string_view kAppVersion = "0.1.5";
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

// The page's origin keys its local storage, so it never changes between versions.
inline constexpr std::string_view kPageScheme = "kovra";
inline constexpr std::string_view kPageOrigin = "kovra://localhost";
// The scheme of the news covers; the page asks "cover://localhost/" and a cover's name.
inline constexpr std::string_view kCoverScheme = "cover";
inline constexpr std::string_view kPageAddress = "kovra://localhost/index.html";

// The page's stored data lives in this folder of the data folder.
inline constexpr std::string_view kWebViewFolder = "webview";

}  // namespace kovra::app
