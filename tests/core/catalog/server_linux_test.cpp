// glibc's parser is the reference for IPv6 texts. Under Wine the system's parser would be Wine's
// own, a stand-in for Windows' that the launcher is not to be measured against.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/catalog/server.h"

namespace kovra::core {
namespace {

TEST(Ipv6Text, AgreesWithInetPton) {
  const std::string_view texts[] = {
      "::1",
      "::",
      "1::",
      "::ffff:1.2.3.4",
      "1:2:3:4:5:6:7:8",
      "1:2:3:4:5:6:7::",
      "::2:3:4:5:6:7:8",
      "1:2:3:4:5:6:1.2.3.4",
      "fe80::1",
      "FE80::ABCD:ef01",
      "2001:db8::",
      "1:2:3:4:5:6:7:8:9",
      "1:2:3:4:5:6:7",
      "1::2::3",
      ":::",
      ":1::",
      "1::2:",
      "12345::",
      "g::1",
      "[::1]",
      "::1%3",
      "::1.2.3",
      "::1.2.3.4.5",
      "::256.1.1.1",
      "::01.2.3.4",
      "1.2.3.4::",
      "1:2:3:4:5:6:7:1.2.3.4",
      "::ffff:1.2.3.04",
      ":",
      "",
      "1:2",
      "::1:",
      "0000:0000:0000:0000:0000:0000:0000:0001",
      "00000::1",
      "::a:b:c:d:1.2.3.4",
      "1::1.2.3.4",
      "1:2:3:4:5::1.2.3.4",
      "1:2:3:4:5:6::1.2.3.4",
  };
  for (const auto text : texts) {
    unsigned char out[16];
    const bool expected = inet_pton(AF_INET6, std::string(text).c_str(), out) == 1;
    EXPECT_EQ(is_ipv6_text(text), expected) << "text: " << text;
  }
}

}  // namespace
}  // namespace kovra::core
