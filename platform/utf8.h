#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovra::platform {

// One step of UTF-8 decoding: the code point, or none when the bytes at the position do not start a valid
// sequence; `length` is how many bytes the step covers (for an invalid step, the maximal valid-looking prefix,
// so that one replacement character stands for it, as the Unicode standard recommends).
struct Utf8Step {
  char32_t code_point = 0;
  std::size_t length = 1;
  bool valid = false;
};

// Decodes the sequence that starts at `pos` (which must be inside `text`).
[[nodiscard]] Utf8Step utf8_step(std::string_view text, std::size_t pos);

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Decodes bytes as UTF-8, putting U+FFFD in place of every invalid sequence; never fails.
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace kovra::platform
