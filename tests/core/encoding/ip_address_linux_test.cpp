// The canonical IPv6 text against the C library's own, which wrote it before.

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <random>

#include "core/encoding/ip_address.h"

namespace kovra::core {
namespace {

std::string c_library_text(const Ipv6Address& address) {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET6, address.bytes.data(), text, sizeof text);
  return text;
}

// Addresses with runs of zero groups in every place, and the IPv4-bearing prefixes.
TEST(Ipv6TextReference, MatchesInetNtop) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    Ipv6Address address;
    const auto mask = random();
    for (std::size_t group = 0; group < 8; ++group) {
      if ((mask >> group & 1U) != 0)
        continue;
      const auto value = random();
      address.bytes[2 * group] = (value & 0x100U) != 0 ? 0 : static_cast<std::uint8_t>(value);
      address.bytes[2 * group + 1] = static_cast<std::uint8_t>(value >> 16);
    }
    if (round % 5 == 0) {
      address.bytes.fill(0);
      address.bytes[10] = address.bytes[11] = round % 10 == 0 ? 0xFF : 0;
      address.bytes[12 + static_cast<std::size_t>(round) % 4] = static_cast<std::uint8_t>(round);
    }
    ASSERT_EQ(address.to_string(), c_library_text(address));
  }
}

}  // namespace
}  // namespace kovra::core
