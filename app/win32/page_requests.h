#pragma once

// The answers to the web view's requests under the two hosts the window serves: the page under
// "http://kovra.localhost" (every path is the one document, sent with the served policy) and the
// news covers under "http://cover.localhost" (answered later by the launcher).

#include "app/commands/cover_scheme.h"
#include "app/win32/web_host.h"

#include <string>
#include <string_view>

namespace kovra::app {

enum class ServedHost { Page, Cover, Other };

// Which served host an address is under; Other for any other origin, another port among them.
[[nodiscard]] ServedHost served_host(std::string_view uri);

// The page for any path of its origin: 200, text/html, the served policy, no sniffing.
[[nodiscard]] WebResponse page_response(std::string_view page, std::string_view policy);

// A cover answer as the web view takes it.
[[nodiscard]] WebResponse cover_web_response(CoverResponse cover);

// 404 with nothing else: an address under neither served host.
[[nodiscard]] WebResponse not_served();

}  // namespace kovra::app
