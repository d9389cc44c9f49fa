#pragma once

// The page's side of the launcher: a script put into every load of the page before the page's
// own scripts run. It defines the frozen `window.__KOVRA__` and a delivery function for events.

#include "app/graphics_renderer.h"

#include <string>
#include <string_view>

namespace kovra::app {

// Names of the two message handlers the script posts to.
inline constexpr std::string_view kCommandHandler = "kovra";
inline constexpr std::string_view kWindowHandler = "kovraWindow";

// `graphics` is what the page learns of the renderer, as `__KOVRA__.graphics`.
[[nodiscard]] std::string page_interface_script(const GraphicsRenderer& graphics);

// The body run in the page to deliver one event; `name` and `payload` (JSON text) are its
// arguments, never pasted into the code.
[[nodiscard]] std::string_view event_delivery_body();

}  // namespace kovra::app
