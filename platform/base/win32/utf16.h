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

// Whether two names are one to Windows, which ignores letter case in the names of files and of
// environment variables: the system's own ordinal comparison without case.
[[nodiscard]] bool same_name_ignoring_case(std::wstring_view a, std::wstring_view b);

}  // namespace kovra::platform
