#pragma once

#include <string>
#include <string_view>

namespace kovra::app {

// The content policy served with the page. It names the same sources as the page's own policy,
// with the page script's hash in place of any inline script and no framing by other pages.
[[nodiscard]] std::string served_page_policy(std::string_view script_hash,
                                             std::string_view voice_origin);

// Whether an address is on the page's own origin: "kovra://localhost/" and a path. Commands,
// events, navigations and permissions are allowed only there.
[[nodiscard]] bool is_app_page(std::string_view uri);

}  // namespace kovra::app
