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

// One decoding step at a position inside the text: the character, or, when the bytes there are
// ill-formed, how many of them form the ill-formed part (the maximal prefix of a sequence that
// could have been valid, at least one byte).
struct Utf8Step {
  char32_t code_point = 0;
  std::size_t length = 1;
  bool valid = false;
};

[[nodiscard]] Utf8Step utf8_step(std::string_view text, std::size_t pos);

// Decodes one well-formed UTF-8 sequence starting at `pos` (no overlongs, no surrogates,
// nothing above U+10FFFF); nullopt when the bytes there are not one.
[[nodiscard]] std::optional<DecodedChar> utf8_decode(std::string_view text, std::size_t pos);

[[nodiscard]] bool utf8_valid(std::string_view text);

// Decodes bytes as UTF-8 with U+FFFD in place of every ill-formed part; each maximal prefix of a
// sequence that could have been valid takes one replacement, as the Unicode standard recommends.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

void utf8_append(std::string& out, char32_t code_point);

}  // namespace kovra::core
