#pragma once

#include "app/app_identity.h"

#include <string>
#include <string_view>

namespace kovra::app {

// The content policy served with the page on `site`. It names the same sources as the page's own
// policy but for the covers of the other system, with the page scripts' hash sources
// (`script_hashes`, separated by spaces) in place of any inline script and no framing by other
// pages.
[[nodiscard]] std::string served_page_policy(const PageSite& site, std::string_view script_hashes,
                                             std::string_view voice_origin);

// Whether an address is on the page's own origin: the origin, then "/" and a path. Commands,
// events, navigations and permissions are allowed only there.
[[nodiscard]] bool is_app_page(std::string_view uri, std::string_view origin);

}  // namespace kovra::app
