/*
 * Runs vpn_route_step against a real UDP server fake on the loopback and a faked routing table in
 * which a VPN carries the traffic to that server. The step resolves the target, looks for a hop
 * past the VPN, adds a host route and records it, then checks that traffic has left the tunnel and
 * that the server answers; a route that does not help is removed again. Tests steer it through the
 * fake's picks, its script of command results and the route table, then compare status, log lines,
 * commands and record. Two tests at the end cover the status setter and the route command
 * arguments on their own.
 */
#include "runtime/launch/vpn_route.h"

#include "platform/storage/vpn_routes_file.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/launch/own_jobs.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/fake_routing.h"
#include "tests/support/ipv4.h"
#include "tests/support/sockets.h"
#include "tests/support/udp_game_server_fake.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using core::VpnBypass;
using test::FakeRouting;

// A loopback UDP port with nobody behind it: a probe there is refused at once.
std::uint16_t closed_port() {
  const test::SocketHandle fd = test::open_socket(AF_INET, SOCK_DGRAM);
  // The port stays zero, which lets bind choose a free one; getsockname then tells which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // Goes in as the size of the buffer and comes back as the size written, so it has to be set
  // before the call.
  test::SocketLength size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  // Closing before the return is what leaves the port without a listener.
  test::close_socket(fd);
  return ntohs(address.sin_port);
}

using test::ip;

// Answers true whenever the step ends, whatever came of it, so tests must read the outcome from
// status, log and routes. The arguments are taken by value because they have to live as long as
// the suspended coroutine.
asio::awaitable<bool> step(std::shared_ptr<Coordinator> c, std::string target, std::uint16_t port) {
  auto running = vpn_route_step(std::move(c), std::move(target), port);
  co_await std::move(running);
  co_return true;
}

// The game server on the loopback behind a VPN: Ethernet 12 (router 192.168.1.1) and a WireGuard
// tunnel 30 that the system picks for the server.
class RouteStep : public ::testing::Test {
 protected:
  void SetUp() override {
    vpn_behind(net);
    f.create();
  }
  // Takes the fake as a parameter so that a table test can lay the same network out again on a
  // cleared one. The call to picks decides which interface the system reports for the server,
  // apart from the metrics.
  static void vpn_behind(FakeRouting& n) {
    n.ethernet(12, 25).vpn(30, 5);
    n.default_route(12, "192.168.1.1", 10).default_route(30, "0.0.0.0", 0);
    n.picks("127.0.0.1", 30);
  }
  // Ends an administrator action that a timed-out command left marked as running, which would
  // otherwise have the next test's changes refused.
  void TearDown() override { end_admin_action(); }

  // Runs the step to its end, every pool job in order.
  void run(std::string target = "127.0.0.1", std::optional<std::uint16_t> port = std::nullopt) {
    // Without a port given, the probe goes to the server fake, which answers; closed_port() makes
    // the probe fail instead.
    auto r = test::run_with_own_jobs(
        f.rt, step(f.shared(), std::move(target), port.value_or(server.port())));
    ASSERT_TRUE(r->done());
  }

  std::optional<VpnBypass> status() {
    return f.state([](const CoordinatorState& s) { return network_area(s).vpn_bypass_state; });
  }
  // Collects the lines of all runs since the fixture was created, so tests with several runs look
  // at back().
  std::vector<std::string> bypass_lines() {
    std::vector<std::string> out;
    for (auto& line : f.log_lines()) {
      if (line.starts_with("vpn bypass: ")) {
        out.push_back(line);
      }
    }
    return out;
  }
  core::RouteRecord record() const {
    return platform::read_vpn_routes(f.data_dir()).value_or(core::RouteRecord{{}});
  }

  // The order matters for net, which is built on f.os and therefore has to come after f.
  test::UdpGameServerFake server{test::GameServerScript{}};
  test::CoordinatorFixture f;
  FakeRouting net{f.os};
};

// The route expected from vpn_behind: the best default route outside the VPN is the one of
// Ethernet 12, so its index and router appear here.
const std::string kAdd =
    "interface ipv4 add route prefix=127.0.0.1/32 interface=12 nexthop=192.168.1.1 store=active";
const std::string kDelete =
    "interface ipv4 delete route prefix=127.0.0.1/32 interface=12 nexthop=192.168.1.1 "
    "store=active";

// The full good path: one command, a route that takes the traffic, an answer from the server, and
// only then the status Past.
TEST_F(RouteStep, AddedRouteTheServerAnswersThroughStaysAndIsRecorded) {
  run();
  EXPECT_EQ(status(), VpnBypass::Past);
  EXPECT_EQ(bypass_lines(),
            (std::vector<std::string>{"vpn bypass: 127.0.0.1: past the VPN via Hop { if_index: 12, "
                                      "gateway: Some(192.168.1.1) }"}));
  EXPECT_EQ(net.runs(), std::vector<std::string>{kAdd});
  EXPECT_EQ(f.os.elevation->calls().at(0).program,
            std::filesystem::path("C:\\Windows\\System32\\netsh.exe"));
  EXPECT_EQ(net.host_routes("127.0.0.1"), std::vector<std::string>{"12 via 192.168.1.1"});
  EXPECT_EQ(record(), (core::RouteRecord{{ip("127.0.0.1"), {12, ip("192.168.1.1")}}}));
  EXPECT_FALSE(admin_action_running());
  // A literal address needs no look-up.
  EXPECT_EQ(f.os.ip_helper->resolve_calls(), 0);
}

// Cases that are settled from the routing data alone. None may run a command, alter the table or
// create a record file.
TEST_F(RouteStep, EndsWithoutAChange) {
  struct Row {
    const char* name;
    std::function<void(FakeRouting&, test::FakeIpHelper&)> given;
    VpnBypass status;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"no VPN for the server", [](FakeRouting& n, auto&) { n.picks("127.0.0.1", 12); },
       VpnBypass::NotNeeded, "vpn bypass: 127.0.0.1: not through a VPN"},
      {"no route past the VPN",
       [](FakeRouting&, test::FakeIpHelper& h) {
         // Takes the default route of Ethernet away too, which leaves the VPN's as the only one.
         std::erase_if(*h.route_table, [](auto& e) { return e.if_index == 12; });
       },
       VpnBypass::NoDirectPath, "vpn bypass: 127.0.0.1: no network past the VPN"},
      {"a host route held, still in the tunnel",
       [](FakeRouting& n, auto&) { n.host_route("127.0.0.1", 12, "192.168.1.1"); },
       VpnBypass::Blocked, "vpn bypass: 127.0.0.1: route held, traffic still in the tunnel"},
      {"the player's own route on another interface is theirs",
       [](FakeRouting& n, auto&) {
         // The route is missing from the record, so it is not the launcher's to replace. As the
         // system already picks interface 9 for the server, the result is Past without a change.
         n.ethernet(9, 50).host_route("127.0.0.1", 9, "10.1.1.1").picks("127.0.0.1", 9);
       },
       VpnBypass::Past, "vpn bypass: 127.0.0.1: route held"},
      {"the routing table cannot be read",
       [](FakeRouting&, test::FakeIpHelper& h) { h.route_table.reset(); }, VpnBypass::Failed,
       "vpn bypass: the routing table could not be read"},
      {"the adapters cannot be read",
       [](FakeRouting&, test::FakeIpHelper& h) { h.adapter_list.reset(); }, VpnBypass::Failed,
       "vpn bypass: the routing table could not be read"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing first keeps one row's routes, picks and missing tables out of the next.
    vpn_behind(net.clear());
    row.given(net, *f.os.ip_helper);
    // Copied after the row's own setup, so a difference later can only come from the step. It also
    // compares when the table was reset and holds no value.
    const auto before = f.os.ip_helper->route_table;
    (void)f.new_log_lines();
    run();
    EXPECT_EQ(status(), row.status);
    EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{row.line});
    EXPECT_TRUE(net.runs().empty());
    EXPECT_EQ(f.os.ip_helper->route_table, before);
    EXPECT_FALSE(f.exists("state/vpn_routes.json"));
  }
}

// A name with nothing but IPv6 answers and a name that does not resolve end alike, with Failed and
// no command.
TEST_F(RouteStep, HostNameWithOnlyIpv6AddressesHasNoIpv4Address) {
  f.os.ip_helper->names["v6.example"] = {*core::parse_ip_address("2001:db8::1")};
  run("v6.example");
  EXPECT_EQ(status(), VpnBypass::Failed);
  EXPECT_EQ(bypass_lines(), std::vector<std::string>{"vpn bypass: v6.example has no IPv4 address"});
  run("unknown.example");
  EXPECT_EQ(bypass_lines().back(), "vpn bypass: unknown.example has no IPv4 address");
  EXPECT_TRUE(net.runs().empty());
}

TEST_F(RouteStep, HostNameUsesTheFirstIpv4Answer) {
  f.os.ip_helper->names["eu.example"] = {*core::parse_ip_address("2001:db8::1"),
                                         *core::parse_ip_address("127.0.0.1"),
                                         *core::parse_ip_address("10.9.9.9")};
  run("eu.example");
  EXPECT_EQ(status(), VpnBypass::Past);
  EXPECT_EQ(net.runs(), std::vector<std::string>{kAdd});
}

TEST_F(RouteStep, EqualMetricsTakeTheLowerInterfaceAndOnLinkHasNoNexthop) {
  // Wi-Fi 9 on-link with the same metric sum as Ethernet 12 (10 + 25).
  net.ethernet(9, 30).default_route(9, "0.0.0.0", 5);
  run();
  EXPECT_EQ(net.runs(),
            std::vector<std::string>{
                "interface ipv4 add route prefix=127.0.0.1/32 interface=9 store=active"});
  EXPECT_EQ(bypass_lines().back(),
            "vpn bypass: 127.0.0.1: past the VPN via Hop { if_index: 9, gateway: None }");
  EXPECT_EQ(record(), (core::RouteRecord{{ip("127.0.0.1"), {9, ip("0.0.0.0")}}}));
}

// Two ways for an added route to be useless: the system still sends the traffic into the tunnel,
// or the traffic leaves it but nobody answers. Both end as Blocked, with table and record empty
// again.
TEST_F(RouteStep, RouteThatDoesNotHelpIsTakenAwayAgain) {
  struct Row {
    const char* name;
    bool takes_traffic;
    std::uint16_t port;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"still in the tunnel", false, server.port(),
       "vpn bypass: 127.0.0.1: still in the tunnel, route taken away"},
      {"no answer", true, closed_port(),
       "vpn bypass: 127.0.0.1: no answer past the VPN, route taken away"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    net.added_routes_take_traffic = row.takes_traffic;
    // Puts the server back into the tunnel, since a route added in an earlier turn may have
    // changed the pick.
    net.picks("127.0.0.1", 30);
    const std::size_t before = net.runs().size();
    run("127.0.0.1", row.port);
    EXPECT_EQ(status(), VpnBypass::Blocked);
    EXPECT_EQ(bypass_lines().back(), row.line);
    const auto runs = net.runs();
    // Cuts off the runs of earlier rows, so that this row must show exactly one add followed by
    // one delete.
    EXPECT_EQ(std::vector<std::string>(runs.begin() + static_cast<long>(before), runs.end()),
              (std::vector<std::string>{kAdd, kDelete}));
    EXPECT_TRUE(net.host_routes("127.0.0.1").empty());
    EXPECT_TRUE(record().empty());
  }
}

// The record has to keep a route that could not be removed; without the entry, a later run would
// take it for the player's.
TEST_F(RouteStep, FailedRemovalLeavesTheRouteRecorded) {
  net.script = [](std::size_t n, std::string_view) -> std::optional<FakeRouting::Run> {
    // The count starts at zero: run 0 is the add, which gets the fake's normal behaviour through
    // nullopt, and run 1 is the delete, which fails.
    if (n == 1) {
      return FakeRouting::exit_code(1);
    }
    return std::nullopt;
  };
  run("127.0.0.1", closed_port());
  EXPECT_EQ(status(), VpnBypass::Failed);
  EXPECT_EQ(bypass_lines().back(),
            "vpn bypass: 127.0.0.1: no answer past the VPN, route left in place: "
            "Failed(\"netsh.exe exit code 1\")");
  EXPECT_EQ(record(), (core::RouteRecord{{ip("127.0.0.1"), {12, ip("192.168.1.1")}}}));
}

// A declined or failed add leaves no record. A timed-out one may have worked all the same, so it
// is recorded when the route did go in, even though the status is Failed.
TEST_F(RouteStep, ChangeThatDoesNotGoThrough) {
  auto lingering = std::make_shared<test::LingeringProcess>();
  struct Row {
    const char* name;
    std::optional<FakeRouting::Run> run;
    VpnBypass status;
    std::string line;
    bool recorded;
  };
  const std::string add =
      "127.0.0.1: Add { to: 127.0.0.1, hop: Hop { if_index: 12, gateway: Some(192.168.1.1) } } ";
  // The unfinished row stays last, because its administrator action is still marked as running
  // afterwards and would block a further row.
  const std::vector<Row> rows = {
      {"declined", FakeRouting::declined(), VpnBypass::Declined, "vpn bypass: 127.0.0.1: declined",
       false},
      {"failed", FakeRouting::exit_code(1), VpnBypass::Failed,
       "vpn bypass: " + add + "Failed(\"netsh.exe exit code 1\")", false},
      {"unfinished, the route went in", FakeRouting::timed_out(lingering, true), VpnBypass::Failed,
       "vpn bypass: " + add + "Unfinished(\"netsh.exe timed out\")", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    net.script = [&](std::size_t, std::string_view) { return row.run; };
    run();
    EXPECT_EQ(status(), row.status);
    EXPECT_EQ(bypass_lines().back(), row.line);
    EXPECT_EQ(!record().empty(), row.recorded);
  }
  EXPECT_EQ(net.runs(), (std::vector<std::string>{kAdd, kAdd, kAdd}));
}

// A timed-out command may still be at work, so no second change may start beside it. The step
// itself ends at once and leaves a pool job to wait for the process.
TEST_F(RouteStep, UnfinishedChangeHoldsTheAdminFlagUntilItsProcessEnds) {
  auto lingering = std::make_shared<test::LingeringProcess>();
  net.script = [&](std::size_t, std::string_view) {
    return std::optional(FakeRouting::timed_out(lingering, false));
  };
  // Every job but the waiter, which the step leaves behind on the pool.
  auto r = test::run_with_own_jobs(f.rt, step(f.shared(), "127.0.0.1", server.port()),
                                   /*newest_first=*/true);
  ASSERT_TRUE(r->done());
  // The one job left is the waiter; it has not run yet, so the flag is still set and nothing has
  // waited on the process.
  ASSERT_EQ(f.rt.pool.held().size(), 1u);
  EXPECT_TRUE(admin_action_running());
  EXPECT_EQ(lingering->waits, 0);

  // Meanwhile every later change is refused without a prompt.
  net.script = nullptr;
  run();
  EXPECT_EQ(bypass_lines().back(),
            "vpn bypass: 127.0.0.1: Add { to: 127.0.0.1, hop: Hop { if_index: 12, gateway: "
            "Some(192.168.1.1) } } Failed(\"another administrator action is still in progress\")");
  EXPECT_EQ(net.runs().size(), 1u);

  // Running the waiter by hand stands for the end of the process, which releases the flag and lets
  // the next step go through.
  f.rt.pool.run(f.rt.pool.held().front());
  EXPECT_EQ(lingering->waits, 1);
  EXPECT_FALSE(admin_action_running());
  run();
  EXPECT_EQ(status(), VpnBypass::Past);
}

TEST_F(RouteStep, ReplacesOnlyItsOwnRecordedRoute) {
  // The launcher's route from an earlier launch went through Wi-Fi 9, which the system now ranks
  // below Ethernet.
  net.ethernet(9, 50).default_route(9, "10.1.1.1", 10).host_route("127.0.0.1", 9, "10.1.1.1");
  // This entry is what makes the route through interface 9 the launcher's own. The same route
  // without a record is left alone, as EndsWithoutAChange shows.
  ASSERT_TRUE(platform::save_vpn_routes(f.data_dir(), {{ip("127.0.0.1"), {9, ip("10.1.1.1")}}},
                                        f.coordinator().wall()));
  // The metric sums are 50 + 10 for Wi-Fi and 25 + 10 for Ethernet, so the hop changes from 9 to
  // 12: the old route is deleted before the new one is added.
  run();
  EXPECT_EQ(net.runs(),
            (std::vector<std::string>{"interface ipv4 delete route prefix=127.0.0.1/32 interface=9 "
                                      "nexthop=10.1.1.1 store=active",
                                      kAdd}));
  EXPECT_EQ(net.host_routes("127.0.0.1"), std::vector<std::string>{"12 via 192.168.1.1"});
  EXPECT_EQ(record(), (core::RouteRecord{{ip("127.0.0.1"), {12, ip("192.168.1.1")}}}));
  EXPECT_EQ(status(), VpnBypass::Past);
}

TEST_F(RouteStep, UnreadableRecordCountsAsEmptyAndIsKeptAsideAtTheNextSave) {
  // Cut-off JSON, which cannot be parsed. It must not stop the step, and the damaged file has to
  // survive under another name when the new record is written.
  f.write("state/vpn_routes.json", "{\"routes\": [");
  run();
  EXPECT_EQ(status(), VpnBypass::Past);
  EXPECT_EQ(record(), (core::RouteRecord{{ip("127.0.0.1"), {12, ip("192.168.1.1")}}}));
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(f.data_dir() / "state")) {
    kept = kept || entry.path().filename().string().starts_with("vpn_routes.json.unreadable-");
  }
  EXPECT_TRUE(kept);
}

// The record is secondary to the connection: a failed write is logged, while the route stays and
// the status is still Past.
TEST_F(RouteStep, RecordThatCannotBeWrittenIsLoggedAndTheStepGoesOn) {
  f.make_unreadable("state/vpn_routes.json");
  run();
  EXPECT_EQ(status(), VpnBypass::Past);
  bool logged = false;
  for (const auto& line : f.log_lines()) {
    logged = logged || line.starts_with("vpn bypass: route record not written: ");
  }
  EXPECT_TRUE(logged);
}

// The log keeps every reason, but a snapshot goes out only when the status changes. Quotes in the
// reason reach the log unescaped.
TEST(VpnBypassStatus, SameStatusTwiceIsLoggedTwiceAndSentOnce) {
  test::CoordinatorFixture f;
  f.create();
  (void)f.new_log_lines();
  const std::size_t before = f.snapshots().size();
  set_vpn_bypass_status(f.shared(), VpnBypass::Blocked, "first");
  // Draining after each call gives the first change its own snapshot, so the count afterwards
  // shows that the second call added none.
  f.rt.drain();
  set_vpn_bypass_status(f.shared(), VpnBypass::Blocked, "second, \"quoted\"");
  f.rt.drain();
  ASSERT_EQ(f.snapshots().size(), before + 1);
  EXPECT_EQ(f.snapshots().back().body.launcher.vpn_bypass, VpnBypass::Blocked);
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{"vpn bypass: first", "vpn bypass: second, \"quoted\""}));
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(network_area(s).vpn_bypass_state, VpnBypass::Blocked);
  });
}

TEST(RouteCommands, ArgumentsAreBuiltFromTypedValuesOnly) {
  // Extreme values on purpose: the largest 32-bit interface index, index 0, the lowest and highest
  // addresses, and an on-link hop. Replace brings in the delete and add pair.
  const std::vector<core::RouteChange> changes = {
      core::RouteChange::Add{ip("255.255.255.255"), {4294967295U, ip("0.0.0.0")}},
      core::RouteChange::Replace{ip("1.2.3.4"), {1, ip("10.0.0.1")}, {2, ip("0.0.0.0")}},
      core::RouteChange::Delete{ip("0.0.0.0"), {0, ip("192.168.100.200")}},
  };
  for (const auto& change : changes) {
    for (const auto& args : core::bypass_route_commands(change)) {
      for (const auto& arg : args) {
        // A space or quote would change how the command line is split into arguments, and the
        // other characters have a meaning to the Windows command shell.
        EXPECT_EQ(arg.find_first_of("&%\"'^|<> "), std::string::npos) << arg;
      }
    }
  }
}

}  // namespace
}  // namespace kovra::runtime
