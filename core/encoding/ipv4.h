#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::core {

// An IPv4 address held as its four octets, so that whatever reaches a route command or the hosts
// file is a checked value and never raw text.
struct Ipv4Address {
  std::array<std::uint8_t, 4> octets{};

  [[nodiscard]] std::string to_string() const;  // dotted decimal: "192.168.0.1"

  friend bool operator==(const Ipv4Address&, const Ipv4Address&) = default;
};

// Reads strict dotted decimal: four numbers 0 to 255 separated by dots, digits only, no leading
// zero (other than "0" itself), nothing before or after.
[[nodiscard]] std::optional<Ipv4Address> parse_ipv4(std::string_view text);

// The log form (core/json/log_form.h): dotted decimal, unquoted.
void log_form_append(std::string& out, const Ipv4Address& address);

}  // namespace kovra::core
