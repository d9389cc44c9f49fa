/*
 * Tells whether an address belongs to this computer or a local network. Text is parsed into an
 * address, IPv6 forms that carry an IPv4 address are reduced to it, and the IPv4 ranges are then
 * tested on one 32-bit number.
 */
#include "core/network/address_scope.h"

#include <algorithm>

namespace kovra::core {

namespace {

std::uint32_t ipv4_number(const std::array<std::uint8_t, 4>& octets) {
  return std::uint32_t{octets[0]} << 24 | std::uint32_t{octets[1]} << 16 |
         std::uint32_t{octets[2]} << 8 | std::uint32_t{octets[3]};
}

bool is_local_ipv6(const Ipv6Address& address) {
  const auto& b = address.bytes;
  const bool first_ten_zero = std::all_of(b.begin(), b.begin() + 10, [](auto x) { return x == 0; });
  const std::uint32_t last_four = ipv4_number({b[12], b[13], b[14], b[15]});
  if (first_ten_zero && b[10] == 0xFF && b[11] == 0xFF)
    return is_local_ipv4(last_four);  // ::ffff:a.b.c.d
  if (first_ten_zero && b[10] == 0 && b[11] == 0)
    return last_four <= 1 || is_local_ipv4(last_four);  // ::, ::1 and ::a.b.c.d
  // The mask 0xFE covers both fc and fd. After 0xFE, testing the top bit alone accepts fe80::/10
  // and fec0::/10 together.
  return (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0x80) == 0x80);
}

}  // namespace

bool is_local_ipv4(std::uint32_t address) {
  const auto in = [address](std::uint32_t network, unsigned prefix) {
    // Compares only the leading prefix bits, so 172.31.x.x still falls in 172.16/12. A prefix of 0
    // would shift by 32, which is undefined.
    return (address >> (32 - prefix)) == (network >> (32 - prefix));
  };
  return in(0x00000000, 8) || in(0x7F000000, 8) || in(0x0A000000, 8) || in(0xAC100000, 12) ||
         in(0xC0A80000, 16) || in(0xA9FE0000, 16);
}

bool is_local_ip(const IpAddress& address) {
  if (const auto* v4 = std::get_if<Ipv4Address>(&address))
    return is_local_ipv4(ipv4_number(v4->octets));
  return is_local_ipv6(std::get<Ipv6Address>(address));
}

bool is_local_ip_text(std::string_view text) {
  // Without a "%" the search gives npos, and the whole text is parsed.
  const auto address = parse_ip_address(text.substr(0, text.find('%')));
  return !address || is_local_ip(*address);
}

}  // namespace kovra::core
