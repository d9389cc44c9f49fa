#pragma once

#include <string>
#include <string_view>

namespace kovra::core {

// Windows and Steam spell the same file or key name in any letter case; these compare and fold only
// ASCII letters, so no locale can change the answer.
[[nodiscard]] bool ascii_iequals(std::string_view a, std::string_view b);
[[nodiscard]] std::string ascii_lower(std::string_view text);

// Full Unicode lower case of UTF-8 text (invalid bytes replaced first), for names the system lists.
[[nodiscard]] std::string unicode_lower(std::string_view text);

}  // namespace kovra::core
