#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kovra::core {

// One or more ASCII digits, leading zeros allowed, whose value is at most `max`; none for an empty
// text, any other byte or a larger value.
[[nodiscard]] std::optional<std::uint64_t> parse_digits_up_to(std::string_view digits,
                                                              std::uint64_t max);

// The same after one optional leading "+", the form Steam's logs and the helper's numbers use.
[[nodiscard]] std::optional<std::uint64_t> parse_plus_decimal(std::string_view text,
                                                              std::uint64_t max);

// The value of one hexadecimal digit in either letter case; -1 for any other byte.
[[nodiscard]] constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace kovra::core
