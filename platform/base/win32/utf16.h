#pragma once

// Text at the Win32 edge: the launcher's UTF-8 made into the UTF-16 that the `W` functions take,
// and their answers made back into UTF-8.

#include <string>
#include <string_view>

namespace kovra::platform {

// Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::wstring to_utf16(std::string_view text);

// Unpaired surrogates become U+FFFD.
[[nodiscard]] std::string to_utf8(std::wstring_view text);

}  // namespace kovra::platform
