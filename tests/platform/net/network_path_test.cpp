/*
 * Checks how the network path functions turn raw operating system answers into adapter rows, route
 * views, resolved addresses, trace hops and link samples. Most cases load a FakeOs with tables,
 * call a function through os.services() and compare the whole result. The tables refer to each
 * other by interface index, so a number such as 12 must mean the same adapter in the adapter list,
 * the metrics and the best-interface map. Several tests change the fake between calls and expect
 * the next call to see the change. The last test runs against the real system services instead.
 */
#include "platform/net/network_path.h"

#include <gtest/gtest.h>

#include "tests/support/fake_os_services.h"
#include "tests/support/ipv4.h"

namespace kovra::platform {
namespace {

using test::FakeOs;
using test::ip;

TEST(VpnAdapterTest, DescriptionAndTypeDecide) {
  struct Case {
    std::string_view description;
    std::uint32_t type;
    bool vpn;
  };
  // The rows play description against type. Teredo has both "Tunnel" in its text and the
  // proprietary virtual type, yet must be rejected, while the virtual switch is accepted on its
  // type alone. The two PPP rows share a type and differ only in description, and "VpN" requires
  // matching that ignores case.
  const Case cases[] = {
      {"WireGuard Tunnel", kIfTypeEthernet, true},
      {"Microsoft Teredo Tunneling Adapter", kIfTypeProprietaryVirtual, false},
      {"Cisco AnyConnect", kIfTypeEthernet, true},
      {"My corporate VpN link", kIfTypeEthernet, true},
      {"WAN Miniport (SSTP)", kIfTypePpp, true},
      {"WAN Miniport (PPPOE)", kIfTypePpp, false},
      {"Some virtual switch", kIfTypeProprietaryVirtual, true},
      {"Intel(R) Ethernet Connection", kIfTypeEthernet, false},
      {"Intel(R) Wi-Fi 6 AX201", kIfTypeWifi, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_vpn_adapter(c.description, c.type), c.vpn) << c.description;
}

class NetworkPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order is deliberately unsorted, so a result in source order can be told from a sorted
    // one. Index 12 has an empty name, index 9 is down and index 1 is loopback; other tests rely
    // on these indexes.
    os.ip_helper->adapter_list = std::vector<AdapterInfo>{
        {"Wi-Fi", "Intel Wi-Fi", 7, kIfTypeWifi, true},
        {"", "WireGuard Tunnel", 12, kIfTypeProprietaryVirtual, true},
        {"Loopback", "Software Loopback", 1, kIfTypeLoopback, true},
        {"Ethernet 2", "Realtek", 9, kIfTypeEthernet, false},
        {"Ethernet", "Intel Ethernet", 5, kIfTypeEthernet, true},
    };
  }
  FakeOs os;
};

TEST_F(NetworkPathTest, AdaptersSkipDownAndLoopbackAndFallBackToDescription) {
  auto rows = list_network_adapters(*os.services());
  ASSERT_TRUE(rows);
  // Source order is kept: 1 and 9 drop out, and 12 takes its description as its name.
  EXPECT_EQ(*rows,
            (std::vector<AdapterRow>{
                {"Wi-Fi", 7, false}, {"WireGuard Tunnel", 12, true}, {"Ethernet", 5, false}}));
}

TEST_F(NetworkPathTest, AdaptersSortedWithTheBestMarkedForIpv4Only) {
  os.ip_helper->best["10.0.0.9"] = 12;
  auto with_best = adapters_with_best_interface(*os.services(), core::IpAddress{ip("10.0.0.9")});
  ASSERT_TRUE(with_best);
  // Rows are ordered by name, and '-' sorts before 'r', which puts Wi-Fi ahead of WireGuard.
  EXPECT_EQ(*with_best, (std::vector<core::NetworkAdapter>{{"Ethernet", false, false},
                                                           {"Wi-Fi", false, false},
                                                           {"WireGuard Tunnel", true, true}}));
  auto v6 = adapters_with_best_interface(*os.services(), core::parse_ip_address("::1"));
  ASSERT_TRUE(v6);
  EXPECT_TRUE(std::ranges::none_of(*v6, &core::NetworkAdapter::is_best));

  // An adapter list that can't be read must give no result, which callers can tell apart from an
  // empty list.
  os.ip_helper->adapter_list.reset();
  EXPECT_FALSE(adapters_with_best_interface(*os.services(), std::nullopt));
}

TEST_F(NetworkPathTest, RouteViewKeepsHostAndDefaultRoutesWithSummedMetrics) {
  const auto d = ip("203.0.113.5");
  os.ip_helper->route_table = std::vector<RouteEntry>{
      {ip("0.0.0.0"), 0, 7, ip("192.168.1.1"), 0, true},
      {ip("203.0.113.0"), 24, 7, ip("192.168.1.1"), 0, true},
      {ip("203.0.113.5"), 32, 5, ip("10.0.0.1"), 3, true},
      {ip("203.0.113.6"), 32, 5, ip("10.0.0.1"), 3, true},
      {ip("0.0.0.0"), 1, 12, ip("0.0.0.0"), 0, true},
      {ip("0.0.0.0"), 0, 12, ip("0.0.0.0"), 25, true},
      {ip("0.0.0.0"), 0, 9, ip("0.0.0.0"), 0, false},
      {ip("0.0.0.0"), 0, 5, ip("10.0.0.1"), 4294967295U, true},
  };
  os.ip_helper->metrics = {{7, 35}, {12, 5}, {5, 1}};
  os.ip_helper->best["203.0.113.5"] = 12;
  auto view = route_view(*os.services(), d);
  ASSERT_TRUE(view);
  const std::uint32_t unknown = 4294967295U;
  // Each metric is the route's own plus its interface's: 0 + 35 = 35, 3 + 1 = 4, 25 + 5 = 30. The
  // last route already holds the 32-bit maximum, so adding 1 must stay there instead of wrapping
  // to 0, which would make it look like the cheapest route.
  EXPECT_EQ(view->routes, (std::vector<core::RouteRow>{
                              {ip("0.0.0.0"), 0, 7, ip("192.168.1.1"), 35},
                              {d, 32, 5, ip("10.0.0.1"), 4},
                              {ip("0.0.0.0"), 0, 12, ip("0.0.0.0"), 30},
                              {ip("0.0.0.0"), 0, 5, ip("10.0.0.1"), unknown},
                          }));
  // Interfaces follow the adapter list (7, 12, 5), not the order in which the routes mention them
  // (7, 5, 12), and 5 appears once despite having two routes.
  EXPECT_EQ(view->interfaces,
            (std::vector<core::RouteInterface>{{7, false}, {12, true}, {5, false}}));
  EXPECT_TRUE(view->best_found);
  EXPECT_EQ(view->best_if_index, 12U);

  // Without an interface metric the sum is unknown, so the route must not fall back to its own
  // metric of 0.
  os.ip_helper->metrics.erase(7);
  EXPECT_EQ(route_view(*os.services(), d)->routes.front().metric, unknown);
  os.ip_helper->route_table.reset();
  EXPECT_FALSE(route_view(*os.services(), d));
}

TEST_F(NetworkPathTest, ResolvePrefersIpv4AndLiteralsSkipTheResolver) {
  // The IPv6 address comes first, so returning the IPv4 one proves a preference and not just the
  // first entry.
  os.ip_helper->names["both.example"] = {*core::parse_ip_address("2001:db8::1"),
                                         core::IpAddress{ip("198.51.100.7")}};
  os.ip_helper->names["six.example"] = {*core::parse_ip_address("2001:db8::2")};
  os.ip_helper->names["empty.example"] = {};
  const auto services = os.services();
  EXPECT_EQ(resolve_ipv4(*services, "both.example"), core::IpAddress{ip("198.51.100.7")});
  EXPECT_EQ(resolve_ipv4(*services, "six.example"), core::parse_ip_address("2001:db8::2"));
  EXPECT_FALSE(resolve_ipv4(*services, "empty.example"));
  EXPECT_FALSE(resolve_ipv4(*services, "missing.example"));
  // An unchanged call count shows that the literal was parsed without asking the resolver.
  const int before = os.ip_helper->resolve_calls();
  EXPECT_EQ(resolve_ipv4(*services, "192.0.2.1"), core::IpAddress{ip("192.0.2.1")});
  EXPECT_EQ(os.ip_helper->resolve_calls(), before);

  os.ip_helper->best["198.51.100.7"] = 7;
  EXPECT_EQ(best_interface_for_host(*services, "both.example"), "7");
  // This name has only an IPv6 address, and both the interface lookup and the trace need IPv4.
  EXPECT_FALSE(best_interface_for_host(*services, "six.example"));
  EXPECT_FALSE(trace_route_to_host(*services, "six.example"));
}

TEST_F(NetworkPathTest, TraceStopsAtTheFirstHopThatReachedTheDestination) {
  // Replies depend on the TTL and the attempt, so each hop exercises one rule. At TTL 2 only
  // attempts 1 and 3 answer, from different routers.
  os.icmp->answer = [](std::uint8_t ttl, int attempt) -> std::optional<EchoReply> {
    if (ttl == 1)
      return EchoReply{kEchoTtlExpired, ip("192.168.1.1")};
    if (ttl == 2)  // two of four, the later from another router
      return attempt % 2 == 0 ? std::nullopt
                              : std::optional(EchoReply{
                                    kEchoTtlExpired, ip(attempt == 1 ? "10.1.1.1" : "10.1.1.2")});
    if (ttl == 3)
      return EchoReply{kEchoDestinationUnreachable, ip("10.2.2.2")};
    return EchoReply{kEchoSuccess, ip("203.0.113.5")};
  };
  auto hops = trace_route(*os.services(), ip("203.0.113.5"), kTraceMaxTtl);
  ASSERT_EQ(hops.size(), 4U);
  EXPECT_EQ(hops[0], (core::TraceHop{4, 4, ip("192.168.1.1"), false}));
  // Two of four probes were answered, and the later router's address wins.
  EXPECT_EQ(hops[1], (core::TraceHop{4, 2, ip("10.1.1.2"), false}));
  // A destination-unreachable reply counts as no answer: nothing received and no address kept.
  EXPECT_EQ(hops[2], (core::TraceHop{4, 0, std::nullopt, false}));
  EXPECT_EQ(hops[3], (core::TraceHop{4, 4, ip("203.0.113.5"), true}));
  for (const std::string& payload : os.icmp->payloads())
    EXPECT_EQ(payload, std::string(32, 'D'));
}

TEST_F(NetworkPathTest, SilentDestinationAndMissingIcmpGiveTwentyHops) {
  // No answer function is set, so every probe goes unanswered and the trace runs to the TTL limit.
  auto silent = trace_route(*os.services(), ip("203.0.113.5"), kTraceMaxTtl);
  ASSERT_EQ(silent.size(), 20U);
  EXPECT_EQ(silent.back(), (core::TraceHop{4, 0, std::nullopt, false}));

  os.icmp->available = false;
  auto none = trace_route(*os.services(), ip("203.0.113.5"), kTraceMaxTtl);
  ASSERT_EQ(none.size(), 20U);
  // With ICMP unavailable the hop count stays the same, but the hops keep their default values.
  EXPECT_EQ(none.front(), core::TraceHop{});
}

TEST_F(NetworkPathTest, LinkSampleReadsCountersAndWifiSignal) {
  os.ip_helper->interface_counters[5] = {kIfTypeEthernet, 100, 200, 3, 4};
  // The last two counters are added together: 3 + 4 = 7 for interface 5, while UINT64_MAX + 1 here
  // must stay at the maximum.
  os.ip_helper->interface_counters[7] = {kIfTypeWifi, 1, 2, UINT64_MAX, 1};
  os.wlan->quality[5] = 80;  // not a Wi-Fi interface: not asked
  // A quality above 100 is capped, so 120 is reported as 100.
  os.wlan->quality[7] = 120;
  const auto services = os.services();
  EXPECT_EQ(link_sample(*services, 5), (core::LinkSample{100, 200, 7, std::nullopt}));
  EXPECT_EQ(link_sample(*services, 7), (core::LinkSample{1, 2, UINT64_MAX, 100}));
  EXPECT_FALSE(link_sample(*services, 99));
  // Losing the Wi-Fi quality removes only the signal; the counters still make a sample.
  os.wlan->quality.erase(7);
  EXPECT_EQ(link_sample(*services, 7)->signal, std::nullopt);
}

TEST_F(NetworkPathTest, LinkSampleIndexTextIsReadStrictly) {
  os.ip_helper->interface_counters[12] = {kIfTypeEthernet, 1, 1, 0, 0};
  const auto services = os.services();
  EXPECT_TRUE(link_sample_of(*services, "12"));
  EXPECT_TRUE(link_sample_of(*services, "+12"));
  // 4294967296 is one more than a 32-bit index can hold. The leading space matters because common
  // C parsers skip it and would find interface 12.
  for (std::string_view bad : {"-12", "", "1a", "4294967296", " 12"})
    EXPECT_FALSE(link_sample_of(*services, bad)) << bad;
}

TEST(LinuxNetworkPathTest, LoopbackIsNeverListedAndLiteralResolves) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test, so the code below still compiles on Windows but doesn't run.
  GTEST_SKIP() << "Linux's own adapters (\"lo\") and its routing table and resolver";
#endif
  const auto os = system_os_services();
  auto rows = list_network_adapters(*os);
  ASSERT_TRUE(rows);
  EXPECT_TRUE(std::ranges::none_of(*rows, [](const AdapterRow& row) { return row.name == "lo"; }));
  EXPECT_EQ(resolve_ipv4(*os, "127.0.0.1"), core::parse_ip_address("127.0.0.1"));
  // Routes differ between machines, so only the presence of a view is checked.
  EXPECT_TRUE(route_view(*os, ip("127.0.0.1")));
}

}  // namespace
}  // namespace kovra::platform
