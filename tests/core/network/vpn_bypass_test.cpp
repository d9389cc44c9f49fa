/*
 * Checks how a route to one server past a VPN is planned, carried out and taken back. A RouteView
 * is a snapshot of routes, interfaces and the interface Windows picks; find_direct_path compares
 * it with the hop the launcher holds and yields a change, nothing to do, or no direct path. The
 * change then goes to bypass_route_commands for the netsh arguments and to added_route for the hop
 * to remember, which bypass_removal later needs to find the launcher's own route. No test alters
 * the machine's routing table.
 */
#include "core/network/vpn_bypass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ipv4.h"

namespace kovra::core {
namespace {

using test::ip;

const Ipv4Address kServer = ip("198.51.100.20");
const Ipv4Address kAny = ip("0.0.0.0");
const Ipv4Address kGatewayA = ip("192.168.1.1");
const Ipv4Address kGatewayB = ip("192.168.1.254");
constexpr std::uint32_t kEthernet = 12;
constexpr std::uint32_t kVpn = 30;
// The highest 32-bit value; a route carrying it must lose even to one with metric 1000.
constexpr std::uint32_t kNoMetric = 0xFFFF'FFFF;

RouteRow default_route(std::uint32_t if_index, Ipv4Address gateway, std::uint32_t metric) {
  return RouteRow{kAny, 0, if_index, gateway, metric};
}

// A 32-bit prefix covers exactly kServer, so this route wins over a default route whatever the
// metrics are.
RouteRow host_route(std::uint32_t if_index, Ipv4Address gateway) {
  return RouteRow{kServer, 32, if_index, gateway, 10};
}

// Default routes via Ethernet (12, metric 35) and a VPN (30, metric 5); Windows picks the VPN.
RouteView vpn_view() {
  RouteView view;
  view.routes = {default_route(kEthernet, kGatewayA, 35), default_route(kVpn, kAny, 5)};
  // Pairs of interface index and tunnel flag. 9, 7 and 4 are spare interfaces outside the tunnel
  // for the tests to route through; 99 is left out on purpose, as the tests use it for an unlisted
  // one.
  view.interfaces = {{kEthernet, false}, {kVpn, true}, {9, false}, {7, false}, {4, false}};
  view.best_found = true;
  view.best_if_index = kVpn;
  return view;
}

// The best way past the tunnel in vpn_view: the default route that remains once the VPN's is ruled
// out.
const Hop kDirect{kEthernet, kGatewayA};

TEST(FindDirectPath, AddsAHostRoutePastTheTunnel) {
  EXPECT_EQ(find_direct_path(vpn_view(), kServer, std::nullopt),
            BypassPlan(RouteChange{RouteChange::Add{kServer, kDirect}}));
}

TEST(FindDirectPath, Table) {
  struct Row {
    const char* what;
    RouteView view;
    std::optional<Hop> own;
    BypassPlan expected;
  };
  // Starts from a fresh vpn_view each time, so a row's changes do not leak into the next.
  const auto with = [](auto change) {
    RouteView v = vpn_view();
    change(v);
    return v;
  };
  // In each row "own" is the hop the launcher believes it added. A host route counts as the
  // launcher's if both interface and gateway equal it; otherwise it is the user's and must not be
  // replaced.
  const Hop own_a{kEthernet, kGatewayA};
  const Hop own_b{kEthernet, kGatewayB};
  const std::vector<Row> rows = {
      {"the launcher's route already on the direct path",
       with([](RouteView& v) { v.routes.push_back(host_route(kEthernet, kGatewayA)); }), own_a,
       BypassPlan::Nothing{}},
      {"the launcher's route via another gateway is replaced",
       with([](RouteView& v) { v.routes.push_back(host_route(kEthernet, kGatewayB)); }), own_b,
       RouteChange{RouteChange::Replace{kServer, own_b, kDirect}}},
      {"the launcher's route via another interface is replaced",
       with([](RouteView& v) { v.routes.push_back(host_route(9, kGatewayA)); }), Hop{9, kGatewayA},
       RouteChange{RouteChange::Replace{kServer, Hop{9, kGatewayA}, kDirect}}},
      {"the user's own host route is left alone",
       with([](RouteView& v) { v.routes.push_back(host_route(kEthernet, kGatewayB)); }),
       std::nullopt, BypassPlan::Nothing{}},
      {"a user's route is left alone even when the launcher holds another",
       with([](RouteView& v) { v.routes.push_back(host_route(9, kGatewayB)); }), own_a,
       BypassPlan::Nothing{}},
      {"a host route through the VPN is not a bypass route",
       with([](RouteView& v) { v.routes.push_back(host_route(kVpn, kAny)); }), std::nullopt,
       RouteChange{RouteChange::Add{kServer, kDirect}}},
      {"equal metrics: the lower interface index", with([](RouteView& v) {
         // The VPN has the lowest metric, 1, but is a tunnel and so no candidate. The other two
         // tie at 20, and index 4 wins over 7 although it comes later in the list, which keeps the
         // choice independent of row order.
         v.routes = {default_route(7, kGatewayA, 20), default_route(4, kGatewayB, 20),
                     default_route(kVpn, kAny, 1)};
       }),
       std::nullopt, RouteChange{RouteChange::Add{kServer, Hop{4, kGatewayB}}}},
      {"no metric loses to any metric", with([](RouteView& v) {
         v.routes = {default_route(4, kGatewayB, kNoMetric), default_route(7, kGatewayA, 1000),
                     default_route(kVpn, kAny, 1)};
       }),
       std::nullopt, RouteChange{RouteChange::Add{kServer, Hop{7, kGatewayA}}}},
      {"only VPN default routes",
       with([](RouteView& v) { v.routes = {default_route(kVpn, kAny, 5)}; }), std::nullopt,
       BypassPlan::NoDirectPath{}},
      {"the launcher's route but no direct path left", with([](RouteView& v) {
         // The launcher's host route is still there, but it is no default route and so does not
         // prove a direct path. The answer is NoDirectPath and not Nothing, even though own
         // matches the row.
         v.routes = {default_route(kVpn, kAny, 5), host_route(kEthernet, kGatewayA)};
       }),
       own_a, BypassPlan::NoDirectPath{}},
      {"no best interface", with([](RouteView& v) { v.best_found = false; }), std::nullopt,
       BypassPlan::Nothing{}},
      {"best interface outside the tunnel", with([](RouteView& v) { v.best_if_index = kEthernet; }),
       std::nullopt, BypassPlan::Nothing{}},
      {"default route through an unlisted interface is not direct", with([](RouteView& v) {
         // Whether interface 99 is a tunnel is unknown, so its route is not used despite the
         // better metric.
         v.routes = {default_route(99, kGatewayA, 1), default_route(kVpn, kAny, 5)};
       }),
       std::nullopt, BypassPlan::NoDirectPath{}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(find_direct_path(row.view, kServer, row.own), row.expected) << row.what;
}

TEST(DirectHostRoute, AndTunnelTest) {
  // The view grows step by step, so each expectation builds on the routes pushed before it.
  RouteView view = vpn_view();
  EXPECT_EQ(direct_host_route(view, kServer), std::nullopt);
  view.routes.push_back(host_route(kVpn, kAny));
  view.routes.push_back(host_route(99, kGatewayB));  // unlisted interface
  // Two host routes to the server exist by now, one through the tunnel and one through an unlisted
  // interface; neither counts as direct.
  EXPECT_EQ(direct_host_route(view, kServer), std::nullopt);
  view.routes.push_back(host_route(kEthernet, kGatewayA));
  EXPECT_EQ(direct_host_route(view, kServer), kDirect);
  // The neighbouring address finds nothing, because the destination has to match exactly.
  EXPECT_EQ(direct_host_route(view, ip("198.51.100.21")), std::nullopt);
  EXPECT_TRUE(default_route_is_tunnel(view));
  view.best_if_index = kEthernet;
  EXPECT_FALSE(default_route_is_tunnel(view));
  // An interface missing from the list is not taken for a tunnel.
  view.best_if_index = 99;
  EXPECT_FALSE(default_route_is_tunnel(view));
  view.best_if_index = kVpn;
  // The index still names the VPN, but it means nothing while best_found is false.
  view.best_found = false;
  EXPECT_FALSE(default_route_is_tunnel(view));
}

TEST(BypassRemoval, OnlyTheLaunchersOwnRoute) {
  RouteView view = vpn_view();
  EXPECT_EQ(bypass_removal(view, kServer, kDirect), std::nullopt);  // already gone
  view.routes.push_back(host_route(kEthernet, kGatewayB));          // the user's
  EXPECT_EQ(bypass_removal(view, kServer, kDirect), std::nullopt);
  view.routes.push_back(host_route(kEthernet, kGatewayA));
  EXPECT_EQ(bypass_removal(view, kServer, kDirect),
            (RouteChange{RouteChange::Delete{kServer, kDirect}}));
}

// After a replace the new hop is held, not the old one; after a delete nothing is held.
TEST(AddedRoute, WhatTheLauncherThenHolds) {
  const Hop old_hop{9, kGatewayB};
  EXPECT_EQ(added_route(RouteChange::Add{kServer, kDirect}), kDirect);
  EXPECT_EQ(added_route(RouteChange::Replace{kServer, old_hop, kDirect}), kDirect);
  EXPECT_EQ(added_route(RouteChange::Delete{kServer, kDirect}), std::nullopt);
}

TEST(RouteCommands, Arguments) {
  using Args = std::vector<std::string>;
  // Routes in the active store are gone after a restart, so a bypass left behind does not outlive
  // the session.
  EXPECT_EQ(bypass_route_commands(RouteChange::Add{kServer, kDirect}),
            (std::vector<Args>{{"interface", "ipv4", "add", "route", "prefix=198.51.100.20/32",
                                "interface=12", "nexthop=192.168.1.1", "store=active"}}));
  EXPECT_EQ(bypass_route_commands(RouteChange::Delete{kServer, Hop{7, kAny}}),
            (std::vector<Args>{{"interface", "ipv4", "delete", "route", "prefix=198.51.100.20/32",
                                "interface=7", "store=active"}}));
  // A replace becomes two commands, and the order counts: the old route goes first, then the new
  // one is added. The delete names the old gateway, since both routes share prefix and interface
  // 12 and could not be told apart otherwise.
  EXPECT_EQ(
      bypass_route_commands(RouteChange::Replace{kServer, Hop{kEthernet, kGatewayB}, kDirect}),
      (std::vector<Args>{{"interface", "ipv4", "delete", "route", "prefix=198.51.100.20/32",
                          "interface=12", "nexthop=192.168.1.254", "store=active"},
                         {"interface", "ipv4", "add", "route", "prefix=198.51.100.20/32",
                          "interface=12", "nexthop=192.168.1.1", "store=active"}}));
}

// Every argument is made of typed values: whatever the addresses and indexes, none can carry a
// character that changes a command line, and none starts with "-".
TEST(RouteCommands, OnlyPlainCharacters) {
  // The extremes of both value ranges are combined: three addresses, three gateways, three indexes
  // and two verbs make 54 commands.
  const std::vector<Ipv4Address> addresses = {kAny, ip("255.255.255.255"), kServer};
  const std::vector<std::uint32_t> indexes = {0, 1, 0xFFFF'FFFF};
  for (const auto& address : addresses) {
    for (const auto& gateway : addresses) {
      for (const auto index : indexes) {
        for (const auto verb : {RouteVerb::Add, RouteVerb::Delete}) {
          for (const auto& arg : route_command(verb, address, Hop{index, gateway})) {
            // Has to come before front(), which is undefined on an empty string.
            ASSERT_FALSE(arg.empty());
            EXPECT_NE(arg.front(), '-') << arg;
            EXPECT_EQ(arg.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789=./"),
                      std::string::npos)
                << arg;
          }
        }
      }
    }
  }
  // Hostile texts never become an address in the first place.
  for (const char* text : {"1.2.3.4&calc", "1.2.3.4 ", "-1.2.3.4", "1.2.3.4\n", "1.2.3.%34",
                           "1.2.3.4^", "\"1.2.3.4\""}) {
    // The parser must take the whole text or nothing; even a trailing space or line break is
    // refused, not trimmed.
    EXPECT_EQ(parse_ipv4(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace kovra::core
