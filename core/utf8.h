#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::core {

struct DecodedChar {
  char32_t code_point;
  std::size_t length;  // bytes taken from the text
};

// Decodes one well-formed UTF-8 sequence starting at `pos` (no overlongs, no surrogates,
// nothing above U+10FFFF); nullopt when the bytes there are not one.
[[nodiscard]] std::optional<DecodedChar> utf8_decode(std::string_view text, std::size_t pos);

[[nodiscard]] bool utf8_valid(std::string_view text);

void utf8_append(std::string& out, char32_t code_point);

}  // namespace kovra::core
