#pragma once

// The web view of the Windows window on WebView2, and the check, made before any window exists,
// that a WebView2 Runtime is there to draw it.

#include "app/win32/web_host.h"

#include <cstdint>
#include <expected>
#include <string>

namespace kovra::app {

struct Webview2RuntimeFailure {
  enum class Kind : std::uint8_t {
    NoRuntime,  // no WebView2 Runtime is installed
    Failed,     // the loader could not tell
  };
  Kind kind = Kind::NoRuntime;
  std::string words;
};

// The installed WebView2 Runtime's version ("120.0.2210.91"), or why there is none.
[[nodiscard]] std::expected<std::string, Webview2RuntimeFailure> webview2_runtime();

// Makes the web view in `options.parent` on the window's thread, in a single-threaded COM
// apartment (CoInitializeEx with COINIT_APARTMENTTHREADED) whose messages that thread dispatches.
[[nodiscard]] WebHostFactory webview2_host_factory();

}  // namespace kovra::app
