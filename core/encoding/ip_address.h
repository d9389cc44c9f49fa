#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/encoding/ipv4.h"

namespace kovra::core {

// An IPv6 address held as its sixteen bytes.
struct Ipv6Address {
  std::array<std::uint8_t, 16> bytes{};

  // The canonical text (RFC 5952, as the GNU C library writes it): lower-case hex groups without
  // leading zeros, the first longest run of two or more zero groups as "::", and the last four
  // bytes in dotted decimal after "::" or "::ffff:" ("::ffff:192.0.2.1").
  [[nodiscard]] std::string to_string() const;

  friend bool operator==(const Ipv6Address&, const Ipv6Address&) = default;
};

// Either family; equal only within one family.
using IpAddress = std::variant<Ipv4Address, Ipv6Address>;

// Reads an IPv6 address in its text forms: eight groups of one to four hex digits, one "::" for a
// run of zero groups, and an IPv4 address in place of the last two groups. No zone, no brackets.
[[nodiscard]] std::optional<Ipv6Address> parse_ipv6(std::string_view text);

// Strict dotted decimal (parse_ipv4) or an IPv6 text; nothing around it.
[[nodiscard]] std::optional<IpAddress> parse_ip_address(std::string_view text);

}  // namespace kovra::core
