#pragma once

// Letter case, search, replacement and word splitting for texts read from the system (hosts
// file, firewall rules, paths, event records). ASCII forms touch only A-Z / a-z; the Unicode forms
// use the root locale's full case mapping, as Windows compares paths and rule names.

#include <string>
#include <string_view>
#include <vector>

namespace kovra::core {

[[nodiscard]] char ascii_lower(char c);
[[nodiscard]] bool is_ascii_digit(char c);
[[nodiscard]] bool is_ascii_alnum(char c);
[[nodiscard]] std::string ascii_lower(std::string_view text);
[[nodiscard]] bool ascii_iequals(std::string_view a, std::string_view b);
// Position of the first ASCII-case-insensitive occurrence of `needle` at or after `from`, or npos.
[[nodiscard]] std::size_t ascii_ifind(std::string_view text, std::string_view needle,
                                      std::size_t from = 0);

// Full Unicode case mapping of UTF-8 text; ill-formed bytes become U+FFFD.
[[nodiscard]] std::string unicode_lower(std::string_view text);
[[nodiscard]] std::string unicode_upper(std::string_view text);

// Whether the character is a letter or a digit in the Unicode sense.
[[nodiscard]] bool is_alphanumeric_char(char32_t c);

// `text` with every occurrence of `from`, found left to right without overlap, replaced by `to`.
[[nodiscard]] std::string replace_all(std::string_view text, std::string_view from,
                                      std::string_view to);

// The pieces of `text` between every `separator`, empty pieces included.
[[nodiscard]] std::vector<std::string_view> split_at(std::string_view text, char separator);

// The words of `text` between runs of Unicode White_Space; no empty words.
[[nodiscard]] std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace kovra::core
