/*
 * Strict readers for short texts: decimal numbers, three-part versions and https addresses. The
 * version functions build on parse_decimal_u64, so its refusal of signs, spaces and leading zeros
 * holds for each part of a version.
 */
#include "core/pointer.h"

#include <limits>

namespace kovra::core {

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so n never wraps. With n at 1844674407370955161, a next digit 5
    // gives exactly the maximum and passes, while 6 lowers the bound to 1844674407370955160 and is
    // refused.
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

std::optional<DottedVersion> parse_dotted_version(std::string_view text) {
  std::uint64_t parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto n = parse_decimal_u64(text.substr(0, dot));
    if (!n) return std::nullopt;
    parts[i] = *n;
    text = i < 2 ? text.substr(dot + 1) : std::string_view{};
  }
  return DottedVersion{parts[0], parts[1], parts[2]};
}

std::optional<std::string> version_if_newer(std::string_view current, const std::optional<std::string>& required) {
  if (!required) return std::nullopt;
  const auto have = parse_dotted_version(current);
  const auto need = parse_dotted_version(*required);
  // Parts compare as numbers, so 1.9.0 is below 1.10.0.
  if (!have || !need || *have < *need) return *required;
  return std::nullopt;
}

bool is_followable_https_url(std::string_view text) {
  constexpr std::string_view kScheme = "https://";
  if (text.size() < 8 || text.size() > 512 || !text.starts_with(kScheme)) return false;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7f || c == '#' || c == '?' || c == '\\') return false;
  }
  const auto rest = text.substr(kScheme.size());
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  // The last segment of the path; rest holds at least the one "/" found above.
  const auto last = rest.substr(rest.rfind('/') + 1);
  return !last.empty() && last != "." && last != "..";
}

}  // namespace kovra::core
