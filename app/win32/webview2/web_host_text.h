#pragma once

// What the WebView2 host hands to WebView2 and takes from it, apart from WebView2 itself.

#include "app/win32/webview2/webview2_host.h"

#include <objbase.h>
#include <windows.h>

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra::app {

// A response's headers as WebView2 takes them: "Name: value\r\n" each, in order.
[[nodiscard]] std::string header_block(
    const std::vector<std::pair<std::string, std::string>>& headers);

// The resource filter that brings every request under `host` to the shell.
[[nodiscard]] std::string served_host_filter(std::string_view host);

// "scheme://host[:port]" of an absolute address, without user information; empty for an address
// without an authority (about:blank, data:), whose origin is opaque.
[[nodiscard]] std::string origin_of(std::string_view uri);

// "0x80070002 (The system cannot find the file specified)", or the number alone where the system
// has no text for it.
[[nodiscard]] std::string hresult_words(HRESULT result);

// A text WebView2 gave out (CoTaskMemAlloc), in UTF-8; the text is freed.
[[nodiscard]] std::string take_text(wchar_t* text);

// What the loader answered to the question for the installed runtime's version.
[[nodiscard]] std::expected<std::string, Webview2RuntimeFailure> runtime_answer(
    HRESULT result, const wchar_t* version);

// The modifier keys held with a key.
struct KeyModifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
};

// Whether the virtual key `key` pressed with `held` asks the browser for a feature of its own:
// reload, print, find, zoom, developer tools, the page's source, saving, the history. Text editing,
// movement, Escape, Enter, Tab and F11 (the page's full screen) are the page's.
[[nodiscard]] bool browser_key(unsigned key, KeyModifiers held);

// WEBVIEW2_DEFAULT_BACKGROUND_COLOR's value for an opaque `color`: "FF" and the red, green and blue
// in hexadecimal.
[[nodiscard]] std::string background_variable(COLORREF color);

// Why the web view could not be made, at `step`; the stage and the folder are the caller's.
[[nodiscard]] WebHostFailure creation_failure(std::string_view step, HRESULT result);

}  // namespace kovra::app
