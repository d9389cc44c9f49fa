#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::core {

struct DottedVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend auto operator<=>(const DottedVersion&, const DottedVersion&) = default;
};

// Exactly three canonical decimal numbers joined by ".": no signs, spaces or leading zeros.
[[nodiscard]] std::optional<DottedVersion> parse_dotted_version(std::string_view text);

// The required version text when `current` is below it; an unreadable text on either side counts as
// not meeting the requirement.
[[nodiscard]] std::optional<std::string> version_if_newer(std::string_view current,
                                                          const std::optional<std::string>& required);

// An address the launcher may follow: "https://", a host, and a path whose last segment names a file
// (so that passport addresses can replace it). No query, fragment, backslash, space, control or
// non-ASCII byte.
[[nodiscard]] bool is_followable_https_url(std::string_view text);

// A canonical decimal number of an unsigned 64-bit value: 1 to 20 digits, no leading zero unless the
// number is 0.
[[nodiscard]] std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

}  // namespace kovra::core
