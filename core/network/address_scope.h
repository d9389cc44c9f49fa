#pragma once

// Which addresses a link from outside must never make the launcher reach: this computer, private
// and link-local networks, and the unspecified address.

#include <cstdint>
#include <string_view>

#include "core/encoding/ip_address.h"

namespace kovra::core {

// 0/8, 127/8, 10/8, 172.16/12, 192.168/16 and 169.254/16; `address` in host order.
[[nodiscard]] bool is_local_ipv4(std::uint32_t address);

// IPv6 adds ::, ::1, fc00::/7, fe80::/10 and fec0::/10; an IPv4 address mapped into or compatible
// with IPv6 is judged as that IPv4 address.
[[nodiscard]] bool is_local_ip(const IpAddress& address);

// The same for an address text as the network stack writes it ("10.0.0.1", "::1",
// "fe80::1%eth0"); a text that does not read counts as local.
[[nodiscard]] bool is_local_ip_text(std::string_view text);

}  // namespace kovra::core
