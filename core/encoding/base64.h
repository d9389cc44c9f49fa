#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::core {

// Standard alphabet with "=" padding. Refuses anything that is not exactly such a text: white
// space, line breaks, the URL-safe alphabet, padding in the middle, a length that is not a multiple
// of 4 and the empty text. Spare bits of the last character are ignored, as most encoders leave
// them zero.
[[nodiscard]] std::optional<std::vector<unsigned char>> decode_base64_strict(std::string_view text);

// Standard alphabet with "=" padding, no line breaks.
[[nodiscard]] std::string encode_base64(std::span<const unsigned char> bytes);
[[nodiscard]] std::string encode_base64(std::string_view bytes);

}  // namespace kovra::core
