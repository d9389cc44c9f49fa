/*
 * Checks that is_local_ip_text classes address texts by range in both families, with an IPv4
 * address embedded in IPv6 judged by the IPv4 part.
 */
#include "core/network/address_scope.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kovra::core {
namespace {

TEST(IsLocalIpText, ThisComputerPrivateLinkLocalAndUnspecifiedInBothFamilies) {
  struct Case {
    std::string_view text;
    bool local;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"127.255.0.9", true},
      {"0.0.0.0", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"172.32.0.1", false},
      {"192.168.1.1", true},
      {"169.254.10.10", true},
      {"8.8.8.8", false},
      {"203.0.113.80", false},
      {"::", true},
      {"::1", true},
      {"fe80::1", true},
      {"fe80::1%eth0", true},
      {"febf::1", true},
      {"fec0::1", true},
      {"fc00::1", true},
      {"fd12:3456::1", true},
      {"::ffff:127.0.0.1", true},
      {"::ffff:10.0.0.1", true},
      {"::ffff:8.8.8.8", false},
      {"::127.0.0.1", true},
      {"2001:db8::1", false},
      {"2606:4700::1111", false},
      {"", true},
      {"localhost", true},
      {"not an address", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_local_ip_text(c.text), c.local) << c.text;
  }
}

}  // namespace
}  // namespace kovra::core
