/*
 * Checks two readings of connection quality: figures drawn from a series of pings, and the place
 * on a traced route where packet loss begins. In both, a missing answer is data and not an error:
 * it counts as a lost ping, or as a silent hop that the search may step over.
 */
#include "core/network/link_stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra::core {
namespace {

TEST(LinkStatsFromPings, Table) {
  using Pings = std::vector<std::optional<std::uint32_t>>;
  struct Row {
    Pings pings;
    std::optional<LinkStats> expected;
  };
  // The expected values start with the pings sent and lost. For 40, 10, none, 30 that is 4 and 1;
  // the answers sort to 10, 30, 40, so the middle is 30, and the last number fits 40 - 30 = 10.
  // With no answers at all both times are empty, not 0. The largest 32-bit value is an ordinary
  // time, not a mark for a lost ping.
  const std::vector<Row> rows = {
      {{}, std::nullopt},
      {{std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       LinkStats{4, 4, std::nullopt, std::nullopt}},
      {{40, 10, std::nullopt, 30}, LinkStats{4, 1, 30, 10}},
      {{55}, LinkStats{1, 0, 55, 0}},
      {{10, 20, 30, 40}, LinkStats{4, 0, 30, 10}},  // the upper of the two middle values
      {{0, 4294967295}, LinkStats{2, 0, 4294967295, 0}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(link_stats_from_pings(row.pings), row.expected);
}

// Sets four probes for the hop, so answered = 4 means no loss and 0 a silent hop.
TraceHop hop(std::uint32_t answered, const char* address = nullptr, bool reached = false) {
  return TraceHop{4, answered, address ? parse_ipv4(address) : std::nullopt, reached};
}

TEST(LossPlace, Table) {
  struct Row {
    const char* what;
    std::vector<TraceHop> trace;
    std::optional<LossStart> expected;
  };
  const std::vector<Row> rows = {
      {"never reached", {hop(1, "10.0.0.1"), hop(0), hop(2, "8.8.8.8")}, std::nullopt},
      {"reached cleanly", {hop(4, "10.0.0.1"), hop(4, "8.8.8.8", true)}, std::nullopt},
      {"only the server loses",
       {hop(4, "10.0.0.1"), hop(4, "8.8.8.8"), hop(3, "1.2.3.4", true)},
       LossStart{3, LossPlace::Server}},
      {"the first hop is the server", {hop(3, "1.2.3.4", true)}, LossStart{1, LossPlace::Server}},
      {"walk passes a silent hop to the first",
       {hop(2, "192.168.0.1"), hop(0), hop(3, "8.8.8.8"), hop(3, "1.2.3.4", true)},
       LossStart{1, LossPlace::Home}},
      {"too short a stretch",
       {hop(4, "192.168.0.1"), hop(2, "8.8.8.8"), hop(3, "1.2.3.4", true)},
       std::nullopt},
      {"provider",
       {hop(4, "192.168.0.1"), hop(2, "8.8.8.8"), hop(0), hop(3, "9.9.9.9"),
        hop(3, "1.2.3.4", true)},
       LossStart{2, LossPlace::Provider}},
      {"beyond",
       {hop(4, "192.168.0.1"), hop(4, "172.16.5.1"), hop(4, "8.8.8.8"), hop(4, "9.9.9.9"),
        hop(3, "5.5.5.5"), hop(3, "6.6.6.6"), hop(3, "1.2.3.4", true)},
       LossStart{5, LossPlace::Beyond}},
      {"no public hop before the server: its position stands in",
       {hop(4, "192.168.0.1"), hop(4, "169.254.1.1"), hop(0), hop(2, "10.1.1.1"),
        hop(2, "172.31.0.1"), hop(1, "1.2.3.4", true)},
       LossStart{4, LossPlace::Provider}},
      {"hops after the reached one are ignored",
       {hop(3, "1.2.3.4", true), hop(0)},
       LossStart{1, LossPlace::Server}},
      {"172.32 is public",
       {hop(4, "172.32.0.1"), hop(4, "9.9.9.9"), hop(2, "5.5.5.5"), hop(2, "6.6.6.6"),
        hop(3, "1.2.3.4", true)},
       LossStart{3, LossPlace::Beyond}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(loss_place(row.trace), row.expected) << row.what;
}

}  // namespace
}  // namespace kovra::core
