#pragma once

// The page's side of the launcher (app/shell/page_interface.js): a script that the window puts
// into every load of the page before the page's own scripts run. It defines the frozen
// `window.__KOVRA__` in the top frame of the page's origin, over the web view's own transport.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::app {

// Names of the two WebKit message handlers the script posts to.
inline constexpr std::string_view kCommandHandler = "kovra";
inline constexpr std::string_view kWindowHandler = "kovraWindow";

enum class PageTransport : std::uint8_t {
  // WebKit's message handlers, each message answered through its own promise.
  WebKit,
  // WebView2's one channel each way: ids match replies to messages.
  WebView2,
};

// What the page learns of the renderer under the web view, as `__KOVRA__.graphics`.
struct PageGraphics {
  std::string renderer;
  bool software = false;
};

struct PageInterfaceOptions {
  PageTransport transport = PageTransport::WebKit;
  // The page's origin; the interface is defined nowhere else.
  std::string_view origin;
  // The address in front of a cover's name.
  std::string_view cover_base;
  // None: the page is not told and chooses by what its own WebGL reports.
  std::optional<PageGraphics> graphics;
};

// The script with its options filled in as one JSON value.
[[nodiscard]] std::string page_interface_script(const PageInterfaceOptions& options);

// WebKit: the body run in the page to deliver one event; `name` and `payload` (JSON text) are its
// arguments, never pasted into the code.
[[nodiscard]] std::string_view event_delivery_body();

// WebView2: the text posted to the page for one event; `payload` is a JSON value's text.
[[nodiscard]] std::string event_message(std::string_view name, std::string_view payload);

}  // namespace kovra::app
