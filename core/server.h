#pragma once

#include <cstddef>
#include <string_view>

namespace kovra::core {

// Drops Unicode White_Space at both ends. Bytes that are not UTF-8 count as not white space.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// 1 to `max_length` characters, each an ASCII letter, an ASCII digit, "_" or "-".
[[nodiscard]] bool is_plain_id(std::string_view text, std::size_t max_length);

// A server id: a plain id of at most 64 characters.
[[nodiscard]] bool is_server_id(std::string_view text);

}  // namespace kovra::core
