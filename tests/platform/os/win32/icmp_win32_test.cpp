#include <gtest/gtest.h>

#include <string>

#include "platform/os/win32/facilities.h"
#include "tests/support/wine.h"

namespace kovra::platform {
namespace {

const core::Ipv4Address kEchoLoopback{{127, 0, 0, 1}};
const std::string kEchoPayload(32, 'D');
constexpr const char* kWineEchoGap =
    "Wine sends echo requests through raw sockets, which this user may not open";

TEST(Win32IcmpEcho, TheLoopbackAnswersAnEchoRequest) {
  auto handle = win32_icmp_echo()->open();
  ASSERT_TRUE(handle);
  auto reply = handle->send(kEchoLoopback, 64, kEchoPayload, 1000);
  if (!reply && test::running_under_wine())
    GTEST_SKIP() << kWineEchoGap;
  EXPECT_EQ(reply, (EchoReply{kEchoSuccess, kEchoLoopback}));
  // The handle serves one request after another.
  EXPECT_EQ(handle->send(kEchoLoopback, 64, kEchoPayload, 1000),
            (EchoReply{kEchoSuccess, kEchoLoopback}));
}

TEST(Win32IcmpEcho, AnAddressNobodyAnswersGivesNoSuccess) {
  auto handle = win32_icmp_echo()->open();
  ASSERT_TRUE(handle);
  // TEST-NET-2 is never assigned: the request times out, or a router says it is unreachable.
  auto reply = handle->send(core::Ipv4Address{{198, 51, 100, 1}}, 64, kEchoPayload, 200);
  EXPECT_TRUE(!reply || reply->status != kEchoSuccess);
}

TEST(Win32IcmpEcho, APayloadTooLongForOneRequestIsNotSent) {
  auto handle = win32_icmp_echo()->open();
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->send(kEchoLoopback, 64, std::string(70000, 'D'), 1000), std::nullopt);
}

}  // namespace
}  // namespace kovra::platform
