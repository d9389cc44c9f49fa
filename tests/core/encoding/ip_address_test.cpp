/*
 * Checks IPv6 text in both directions: which spellings parse, to which bytes, and how each listed
 * address prints. The v6 helper builds the expected addresses from 16-bit groups, so the tables do
 * not lean on the parser under test. Printed texts go back through the parser, which ties the two
 * directions together, and the last test takes text of either IP family.
 */
#include "core/encoding/ip_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

// Stores each group high byte first: 0x2001 puts 0x20 in byte 0 and 0x01 in byte 1. The index is
// not checked, so pass exactly eight groups, writing out the zeros that "::" would hide.
Ipv6Address v6(std::initializer_list<std::uint16_t> groups) {
  Ipv6Address a;
  std::size_t i = 0;
  for (const auto g : groups) {
    a.bytes[i++] = static_cast<std::uint8_t>(g >> 8);
    a.bytes[i++] = static_cast<std::uint8_t>(g & 0xFF);
  }
  return a;
}

TEST(ParseIpv6, Forms) {
  struct Row {
    std::string text;
    std::optional<Ipv6Address> expected;
  };
  const std::vector<Row> rows = {
      {"2001:db8::7", v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 7})},
      {"2001:0DB8:0:0:0:0:0:0007", v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 7})},
      {"::", v6({0, 0, 0, 0, 0, 0, 0, 0})},
      {"::1", v6({0, 0, 0, 0, 0, 0, 0, 1})},
      {"1::", v6({1, 0, 0, 0, 0, 0, 0, 0})},
      {"1:2:3:4:5:6:7::", v6({1, 2, 3, 4, 5, 6, 7, 0})},
      {"::ffff:203.0.113.7", v6({0, 0, 0, 0, 0, 0xffff, 0xcb00, 0x7107})},
      {"1:2:3:4:5:6:7:8", v6({1, 2, 3, 4, 5, 6, 7, 8})},
      {"1:2:3:4:5:6:7", std::nullopt},
      {"1:2:3:4:5:6:7:8:9", std::nullopt},
      {"1:2:3:4:5:6:7:8::", std::nullopt},
      {"1::2::3", std::nullopt},
      {":::", std::nullopt},
      {":1::", std::nullopt},
      {"12345::", std::nullopt},
      {"g::", std::nullopt},
      {"1.2.3.4::", std::nullopt},
      {"::1.2.3.04", std::nullopt},
      {"fe80::1%eth0", std::nullopt},
      {"[::1]", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(parse_ipv6(row.text), row.expected) << row.text;
}

TEST(Ipv6Text, CanonicalForms) {
  struct Row {
    Ipv6Address address;
    std::string text;
  };
  const std::vector<Row> rows = {
      {v6({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
      {v6({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
      {v6({1, 0, 0, 0, 0, 0, 0, 0}), "1::"},
      {v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), "2001:db8::1"},
      {v6({0x2001, 0xdb8, 0, 1, 0, 0, 0, 1}), "2001:db8:0:1::1"},       // the longer run
      {v6({0x2001, 0, 0, 1, 0, 0, 1, 1}), "2001::1:0:0:1:1"},           // the first of equal runs
      {v6({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}), "2001:db8:0:1:1:1:1:1"},  // no "::" for one group
      {v6({0xABCD, 0x0EF0, 0x00A0, 0x000B, 1, 2, 3, 4}), "abcd:ef0:a0:b:1:2:3:4"},
      {v6({0, 0, 0, 0, 0, 0xffff, 0xcb00, 0x7107}), "::ffff:203.0.113.7"},
      {v6({0, 0, 0, 0, 0, 0, 0xcb00, 0x7107}), "::203.0.113.7"},
      {v6({0, 0, 0, 0, 0, 0xfffe, 0xcb00, 0x7107}), "::fffe:cb00:7107"},
      {v6({0, 0, 0, 0, 0, 0, 0, 0xffff}), "::ffff"},
      {v6({0, 0, 0, 0, 0, 0, 1, 0}), "::0.1.0.0"},  // the C library's IPv4 form
      {v6({0, 0, 0, 0, 1, 0xffff, 0xcb00, 0x7107}), "::1:ffff:cb00:7107"},
      {v6({1, 2, 3, 4, 5, 6, 7, 0}), "1:2:3:4:5:6:7:0"},
      {v6({0xfe80, 0, 0, 0, 0, 0, 0, 0}), "fe80::"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.address.to_string(), row.text);
    EXPECT_EQ(parse_ipv6(row.text), row.address) << row.text;
  }
}

TEST(ParseIpAddress, EitherFamily) {
  EXPECT_EQ(parse_ip_address("203.0.113.7"), IpAddress(*parse_ipv4("203.0.113.7")));
  EXPECT_EQ(parse_ip_address("::1"), IpAddress(v6({0, 0, 0, 0, 0, 0, 0, 1})));
  // An IPv4-mapped IPv6 address stays IPv6 and is not folded into the IPv4 one.
  EXPECT_NE(parse_ip_address("::ffff:203.0.113.7"), parse_ip_address("203.0.113.7"));
  EXPECT_EQ(parse_ip_address("localhost"), std::nullopt);
}

}  // namespace
}  // namespace kovra::core
