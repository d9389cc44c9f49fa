#pragma once

// Character-level rules for texts that come from outside and are shown to the player. Characters
// are Unicode scalar values, never bytes; Unicode properties come from the Unicode Character
// Database (core/encoding/unicode_tables.h). The texts are UTF-8; a byte that starts no
// well-formed sequence is dropped, so every result is valid UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::core {

// The number of characters of `text`.
[[nodiscard]] std::size_t count_chars(std::string_view text);

// The first `limit` characters of `text` (all of it when shorter).
[[nodiscard]] std::string take_chars(std::string_view text, std::size_t limit);

// Whether the character is one that a shown name must not carry: controls, invisible format
// characters, fillers that render as nothing, variation selectors and tags.
[[nodiscard]] bool is_invisible_char(char32_t c);

// `text` without its invisible characters; spaces, the no-break space, letters, marks, symbols
// and emoji stay.
[[nodiscard]] std::string strip_invisible_chars(std::string_view text);

// Whether the character has the Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t c);

// `text` without White_Space characters at either end / at its end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);
[[nodiscard]] std::string_view trim_white_space_end(std::string_view text);

// The longest name shown, in characters.
inline constexpr std::size_t kDisplayTextMaxChars = 64;

// A display name from outside (the site's account name, Steam's account names): invisible
// characters removed, white space trimmed, at most 64 characters kept, trimmed again at the end.
// None when nothing is left.
[[nodiscard]] std::optional<std::string> clean_display_text(std::string_view text);

}  // namespace kovra::core
