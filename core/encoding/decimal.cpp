/*
 * Reads decimal text digit by digit, refusing it as soon as the caller's limit would be passed.
 */
#include "core/encoding/decimal.h"

namespace kovra::core {

std::optional<std::uint64_t> parse_digits_up_to(std::string_view digits, std::uint64_t max) {
  if (digits.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so nothing wraps: with max 255, "256" fails at 6, as 25 exceeds
    // (255 - 6) / 10 = 24.
    if (d > max || value > (max - d) / 10)
      return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

std::optional<std::uint64_t> parse_plus_decimal(std::string_view text, std::uint64_t max) {
  if (text.starts_with('+'))
    text.remove_prefix(1);
  return parse_digits_up_to(text, max);
}

}  // namespace kovra::core
