#include "platform/os/network_answers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::platform {
namespace {

std::vector<std::byte> answer_bytes(std::string_view hex) {
  std::vector<std::byte> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::byte>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

core::Ipv4Address v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return core::Ipv4Address{{a, b, c, d}};
}

// Rows of GetIpForwardTable2 as Wine answered them: the default route through 192.0.2.1 and the
// on-link 192.0.2.0/24, both on interface 4; the unused bytes of each address hold leftovers.
constexpr std::string_view kDefaultRouteRow =
    "000000040000060004000000020000000000000000000000000000004d453d72190001000000465200fb2400020000"
    "00c000020100000000000000007400414c4c555345525350520046494cffffffffffffffff00000000030000000001"
    "00010000000000000000";
constexpr std::string_view kOnLinkRow =
    "00000004000006000400000002000000c000020000000000000000006572735c5075626c69630050186f6772020000"
    "0000000000000000000000000050726f6772616d2046696c6500202878ffffffffffffffff00000000020000000001"
    "00010000000000000000";
// ::/0 through fe80::1 on interface 7 with route metric 256, in the same layout.
constexpr std::string_view kIpv6DefaultRow =
    "0000000000000000070000001700000000000000000000000000000000000000000000000000000000000000170000"
    "0000000000fe8000000000000000000000000000010000000000000000ffffffffffffffff00010000030000000000"
    "00000000000000000000";

TEST(RouteFromRow, ReadsTheIpv4RowsOfARecordedTable) {
  EXPECT_EQ(route_from_row(answer_bytes(kDefaultRouteRow)),
            (RouteEntry{v4(0, 0, 0, 0), 0, 4, v4(192, 0, 2, 1), 0, true}));
  EXPECT_EQ(route_from_row(answer_bytes(kOnLinkRow)),
            (RouteEntry{v4(192, 0, 2, 0), 24, 4, v4(0, 0, 0, 0), 0, true}));
}

TEST(RouteFromRow, ReadsTheRouteMetricAndAHostRoute) {
  auto row = answer_bytes(kOnLinkRow);
  row[RouteRowLayout::kDestinationAddress + 3] = std::byte{7};
  row[RouteRowLayout::kPrefixLength] = std::byte{32};
  const std::uint32_t metric = 25;
  std::memcpy(row.data() + RouteRowLayout::kMetric, &metric, sizeof metric);
  EXPECT_EQ(route_from_row(row), (RouteEntry{v4(192, 0, 2, 7), 32, 4, v4(0, 0, 0, 0), 25, true}));
}

TEST(RouteFromRow, MarksRowsOfOtherFamiliesAsNotIpv4) {
  auto entry = route_from_row(answer_bytes(kIpv6DefaultRow));
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->ipv4);
  EXPECT_EQ(entry->if_index, 7U);
  EXPECT_EQ(entry->route_metric, 256U);
  // Nothing of the IPv6 address is read as an IPv4 one.
  EXPECT_EQ(entry->destination, v4(0, 0, 0, 0));
  EXPECT_EQ(entry->next_hop, v4(0, 0, 0, 0));

  // An IPv4 destination reached through an IPv6 next hop is no IPv4 route either.
  auto mixed = answer_bytes(kDefaultRouteRow);
  mixed[RouteRowLayout::kNextHopFamily] = std::byte{kWindowsAfInet6};
  ASSERT_TRUE(route_from_row(mixed));
  EXPECT_FALSE(route_from_row(mixed)->ipv4);
}

TEST(RouteFromRow, RefusesBytesShorterThanARow) {
  auto row = answer_bytes(kDefaultRouteRow);
  row.pop_back();
  EXPECT_EQ(route_from_row(row), std::nullopt);
  EXPECT_EQ(route_from_row({}), std::nullopt);
}

// IcmpSendEcho2's first reply as Wine answered an echo to 127.0.0.1 with 32 bytes of data.
constexpr std::string_view kLoopbackEchoReply =
    "7f000001000000002c000000200000008848ba000000000040000000020000008848ba0000000000";

TEST(EchoReplyFrom, ReadsTheStatusAndTheReplyingAddress) {
  EXPECT_EQ(echo_reply_from(1, answer_bytes(kLoopbackEchoReply)),
            (EchoReply{kEchoSuccess, v4(127, 0, 0, 1)}));

  // A router's answer that the time-to-live ran out, and a host that is unreachable.
  struct Case {
    std::uint32_t status;
    core::Ipv4Address from;
  };
  for (const Case& c : {Case{kEchoTtlExpired, v4(10, 20, 30, 1)},
                        Case{kEchoDestinationUnreachable, v4(198, 51, 100, 9)}}) {
    auto reply = answer_bytes(kLoopbackEchoReply);
    std::memcpy(reply.data() + EchoReplyLayout::kAddress, c.from.octets.data(), 4);
    std::memcpy(reply.data() + EchoReplyLayout::kStatus, &c.status, 4);
    EXPECT_EQ(echo_reply_from(1, reply), (EchoReply{c.status, c.from})) << c.status;
  }
}

TEST(EchoReplyFrom, NoReplyCountedIsNone) {
  // The time-out leaves whatever the buffer held; it is not read.
  EXPECT_EQ(echo_reply_from(0, answer_bytes(kLoopbackEchoReply)), std::nullopt);
  auto cut = answer_bytes(kLoopbackEchoReply);
  cut.resize(EchoReplyLayout::kSize - 1);
  EXPECT_EQ(echo_reply_from(1, cut), std::nullopt);
}

// WLAN_CONNECTION_ATTRIBUTES of a connected interface: connected, profile "Home", infrastructure
// network, signal quality `quality`.
std::vector<std::byte> connection_attributes(std::uint32_t quality) {
  std::vector<std::byte> data(WlanConnectionLayout::kSize);
  const std::uint32_t connected = 1;
  std::memcpy(data.data(), &connected, 4);
  const std::u16string profile = u"Home";
  std::memcpy(data.data() + 8, profile.data(), profile.size() * 2);
  std::memcpy(data.data() + WlanConnectionLayout::kSignalQuality, &quality, 4);
  return data;
}

TEST(SignalQualityFrom, ReadsTheAssociationsQuality) {
  EXPECT_EQ(signal_quality_from(connection_attributes(100)), 100U);
  EXPECT_EQ(signal_quality_from(connection_attributes(37)), 37U);
  // Limiting to 100 is the link rule's; the answer is passed on as it came.
  EXPECT_EQ(signal_quality_from(connection_attributes(250)), 250U);
}

TEST(SignalQualityFrom, AShortAnswerIsNone) {
  auto data = connection_attributes(80);
  data.pop_back();
  EXPECT_EQ(signal_quality_from(data), std::nullopt);
  EXPECT_EQ(signal_quality_from({}), std::nullopt);
}

// A system that answers the calls from a script: each answer is an error code and, for an
// overflow, the size it asks for.
struct ScriptedList {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> answers;
  std::vector<std::uint32_t> sizes_given;

  std::optional<std::vector<std::uint64_t>> read() {
    return read_growing_buffer([this](void* data, std::uint32_t& size) {
      sizes_given.push_back(size);
      const auto [answer, asked] = answers.at(sizes_given.size() - 1);
      if (answer == 0)
        std::memset(data, 0xab, size);
      else
        size = asked;
      return answer;
    });
  }
};

TEST(ReadGrowingBuffer, GrowsToTheAskedSizeInWholeUnits) {
  ScriptedList list{{{kErrorBufferOverflow, 20001}, {0, 0}}, {}};
  auto buffer = list.read();
  ASSERT_TRUE(buffer);
  EXPECT_EQ(list.sizes_given, (std::vector<std::uint32_t>{16384, 20008}));
  EXPECT_EQ(buffer->size() * 8, 20008U);
  EXPECT_EQ((*buffer)[0], 0xababababababababULL);
}

TEST(ReadGrowingBuffer, AnswersOfTheSystemAsBufferOrNone) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> answers;
    bool found;
    std::size_t calls;
  };
  constexpr std::uint32_t kNoData = 232;
  constexpr std::uint32_t kNotEnoughMemory = 8;
  const std::pair<std::uint32_t, std::uint32_t> overflow{kErrorBufferOverflow, 30000};
  const Case cases[] = {
      {{{0, 0}}, true, 1},
      {{overflow, overflow, overflow, {0, 0}}, true, 4},
      {{overflow, overflow, overflow, overflow}, false, 4},
      {{{kNoData, 0}}, false, 1},
      {{overflow, {kNotEnoughMemory, 0}}, false, 2},
  };
  for (const Case& c : cases) {
    ScriptedList list{c.answers, {}};
    EXPECT_EQ(list.read().has_value(), c.found) << c.answers.size();
    EXPECT_EQ(list.sizes_given.size(), c.calls);
  }
}

}  // namespace
}  // namespace kovra::platform
