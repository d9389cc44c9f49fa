#pragma once

// The small page the browser tab shows at the end of a sign-in, in the interface language, and the
// security policy it is served with: the page loads nothing and runs no script.

#include <string>
#include <string_view>

#include "core/records/settings.h"

namespace kovra::core {

[[nodiscard]] std::string signin_result_page(bool success, Language language);

// The exact style sheet the page embeds.
[[nodiscard]] std::string_view result_page_style();

// "default-src 'none'; style-src 'sha256-<base64 of the style sheet's SHA-256>'".
[[nodiscard]] std::string result_page_csp();

}  // namespace kovra::core
