#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/os/win32/facilities.h"
#include "platform/os/win32/icmp.h"
#include "platform/os/windows_calls.h"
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

// What the system's call was asked, and the reply it answers: a router's word that the request's
// time to live ran out on its way, as a trace's first hops get.
struct RecordedEcho {
  IPAddr address = 0;
  std::string request;
  UCHAR ttl = 0;
  UCHAR tos = 0xFF;
  UCHAR flags = 0xFF;
  DWORD reply_size = 0;
  DWORD timeout = 0;
};
RecordedEcho recorded_echo;

// The routine's type is the one the system's header declares the call with.
template <typename Routine>
DWORD WINAPI answer_from_a_router(HANDLE, HANDLE, Routine, PVOID, IPAddr address, LPVOID request,
                                  WORD request_size, PIP_OPTION_INFORMATION options, LPVOID reply,
                                  DWORD reply_size, DWORD timeout) {
  recorded_echo = {.address = address,
                   .request = std::string(static_cast<const char*>(request), request_size),
                   .ttl = options->Ttl,
                   .tos = options->Tos,
                   .flags = options->Flags,
                   .reply_size = reply_size,
                   .timeout = timeout};
  ICMP_ECHO_REPLY answer{};
  const std::uint8_t router[] = {10, 0, 0, 1};
  std::memcpy(&answer.Address, router, sizeof router);
  answer.Status = IP_TTL_EXPIRED_TRANSIT;
  std::memcpy(reply, &answer, sizeof answer);
  return 1;
}

// Wine sends no echo request here; the call's parameters are checked as the system would take
// them, and a recorded reply read back.
TEST(Win32IcmpEcho, TheRequestGoesWithItsTimeToLiveAndTheRepliesAreRead) {
  auto handle = win32_icmp_echo_through(&answer_from_a_router)->open();
  ASSERT_TRUE(handle);
  for (const std::uint8_t ttl : {std::uint8_t{1}, std::uint8_t{7}, std::uint8_t{64}}) {
    SCOPED_TRACE(static_cast<int>(ttl));
    const auto reply = handle->send(core::Ipv4Address{{198, 51, 100, 1}}, ttl, kEchoPayload, 900);
    EXPECT_EQ(reply, (EchoReply{IP_TTL_EXPIRED_TRANSIT, core::Ipv4Address{{10, 0, 0, 1}}}));
    EXPECT_EQ(recorded_echo.ttl, ttl);
    EXPECT_EQ(recorded_echo.tos, 0);
    EXPECT_EQ(recorded_echo.flags, 0);
    const std::uint8_t asked[] = {198, 51, 100, 1};
    EXPECT_EQ(std::memcmp(&recorded_echo.address, asked, sizeof asked), 0);
    EXPECT_EQ(recorded_echo.request, kEchoPayload);
    EXPECT_EQ(recorded_echo.reply_size, echo_request(ttl, kEchoPayload.size()).reply_bytes);
    EXPECT_EQ(recorded_echo.timeout, 900U);
  }
}

}  // namespace
}  // namespace kovra::platform
