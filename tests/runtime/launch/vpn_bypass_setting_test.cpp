/*
 * Drives set_vpn_bypass to its end on a coordinator with faked routing and checks what switching
 * the bypass on or off leaves behind. Switching off works in stages: the recorded routes are
 * removed, then the setting is saved and the status cleared, so a stop at one stage leaves the
 * later ones undone. The SwitchingOff tests start with the launcher's and the player's routes side
 * by side, while the plain VpnBypassSetting tests start without a route record. Outcomes are read
 * back from the commands run, the routing table, the record on disk, the coordinator state and the
 * log.
 */
#include "runtime/launch/vpn_bypass_setting.h"

#include "core/records/settings.h"
#include "platform/storage/vpn_routes_file.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/launch/own_jobs.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/fake_routing.h"
#include "tests/support/ipv4.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using core::Problem;

class VpnBypassSetting : public ::testing::Test {
 protected:
  // Reads the answer only once the job is done; a job that never finished gives a default-built
  // ActionResult instead of a read of a missing value.
  ActionResult run(bool on) {
    auto r = test::run_with_own_jobs(f.rt, set_vpn_bypass(f.shared(), on));
    return r->done() ? *r->value : ActionResult{};
  }

  // An ASSERT that fails in here returns from this helper alone, so the calling test still runs
  // its remaining checks.
  static void expect_failed(const ActionResult& answer, core::Action action) {
    ASSERT_FALSE(answer);
    const auto* failed = std::get_if<Problem::ActionFailed>(&answer.error().value);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->action, action);
  }

  // Sits in the base class so that it exists before SwitchingOff builds its FakeRouting on f.os.
  test::CoordinatorFixture f;
};

using test::ip;

// Behind a VPN, with the launcher's own routes to the selected server (198.51.100.20) and to a
// server chosen earlier (198.51.100.30), and the player's own route to a third (198.51.100.40).
class SwitchingOff : public VpnBypassSetting {
 protected:
  void SetUp() override {
    net.ethernet(12, 25).vpn(30, 5).ethernet(9, 50);
    // The VPN's default route wins on the metric sum, 5 + 0 against 25 + 10 for Ethernet 12, which
    // is what puts the player behind the VPN.
    net.default_route(12, "192.168.1.1", 10).default_route(30, "0.0.0.0", 0);
    net.host_route("198.51.100.20", 12, "192.168.1.1");
    net.host_route("198.51.100.30", 12, "192.168.1.1");
    net.host_route("198.51.100.40", 9, "10.1.1.1");
    net.host_route("198.51.100.20", 9, "10.1.1.1");  // the player's too
    f.create();
    core::Server server;
    server.id = "eu-1";
    server.host = "198.51.100.20";
    f.state([&](CoordinatorState& s) {
      server_list_area(s).servers = {server};
      settings_area(s).vpn_bypass = true;
      network_area(s).vpn_bypass_state = core::VpnBypass::Past;
    });
    // Ownership is decided by this record, destination and hop together. The routes through
    // interface 9 are not in it, not even the second one to 198.51.100.20.
    record({{ip("198.51.100.20"), kOurs}, {ip("198.51.100.30"), kOurs}});
  }
  // The flag for a running administrator action outlives the fixture, so a test that ends with an
  // unfinished removal would get the next test's removals refused.
  void TearDown() override { end_admin_action(); }

  void record(const core::RouteRecord& routes) {
    ASSERT_TRUE(platform::save_vpn_routes(f.data_dir(), routes, f.coordinator().wall()));
  }
  // A record that cannot be read counts as empty here, just like one with no routes in it.
  core::RouteRecord recorded() const {
    return platform::read_vpn_routes(f.data_dir()).value_or(core::RouteRecord{{}});
  }
  std::vector<std::string> removal_lines() const {
    std::vector<std::string> out;
    for (auto& line : f.log_lines()) {
      if (line.starts_with("vpn bypass: route to ")) {
        out.push_back(line);
      }
    }
    return out;
  }
  // Spells out the full command expected for a route through kOurs. Interface and next hop are
  // part of it, so a removal aimed at the player's route to the same address would not match.
  static std::string del(const char* to) {
    return std::string("interface ipv4 delete route prefix=") + to +
           "/32 interface=12 nexthop=192.168.1.1 store=active";
  }
  bool setting() {
    return f.state([](const CoordinatorState& s) { return settings_area(s).vpn_bypass; });
  }
  std::optional<core::VpnBypass> status() {
    return f.state([](const CoordinatorState& s) { return network_area(s).vpn_bypass_state; });
  }

  // The hop shared by both recorded routes; it has to agree with the host routes through interface
  // 12 in SetUp and with the text in del().
  const core::Hop kOurs{12, ip("192.168.1.1")};
  test::FakeRouting net{f.os};
};

// One command goes out per recorded route, in the order of the record.
TEST_F(SwitchingOff, TakesAwayEveryRecordedRouteAndNoneOfThePlayers) {
  ASSERT_TRUE(run(false));
  EXPECT_EQ(net.runs(), (std::vector<std::string>{del("198.51.100.20"), del("198.51.100.30")}));
  EXPECT_EQ(removal_lines(),
            (std::vector<std::string>{"vpn bypass: route to 198.51.100.20 taken away: Done",
                                      "vpn bypass: route to 198.51.100.30 taken away: Done"}));
  // Two routes led to this address; the one through interface 9 must survive the removal of its
  // twin through 12.
  EXPECT_EQ(net.host_routes("198.51.100.20"), std::vector<std::string>{"9 via 10.1.1.1"});
  EXPECT_TRUE(net.host_routes("198.51.100.30").empty());
  EXPECT_EQ(net.host_routes("198.51.100.40"), std::vector<std::string>{"9 via 10.1.1.1"});
  EXPECT_TRUE(recorded().empty());
  EXPECT_FALSE(setting());
  EXPECT_FALSE(status());
  EXPECT_TRUE(f.logged("vpn bypass: off"));
}

// A recorded route that is missing from the routing table needs no command, only its entry in the
// record has to go.
TEST_F(SwitchingOff, RecordedRoutesThatAreGoneAreDroppedWithoutAPrompt) {
  // The prefix length spares the default route through interface 12, so just the two host routes
  // of the launcher disappear.
  std::erase_if(*f.os.ip_helper->route_table, [](const platform::RouteEntry& e) {
    return e.prefix_len == 32 && e.if_index == 12;
  });
  // A running game blocks the removal of routes, not the switch itself: with nothing left to
  // remove, the answer is still a success.
  f.state([](CoordinatorState& s) { game_area(s).game_running = true; });
  ASSERT_TRUE(run(false));
  EXPECT_TRUE(net.runs().empty());
  EXPECT_TRUE(recorded().empty());
  EXPECT_FALSE(setting());
  // The player's routes stay.
  EXPECT_EQ(net.host_routes("198.51.100.20"), std::vector<std::string>{"9 via 10.1.1.1"});
}

// Taking a route away under a running or starting game would cut its connection path, so the
// switch answers Running and changes nothing.
TEST_F(SwitchingOff, RefusedWhileTheGameRunsOrALaunchIsPending) {
  const std::vector<std::function<void(CoordinatorState&)>> busy = {
      [](CoordinatorState& s) { game_area(s).game_running = true; },
      [](CoordinatorState& s) { game_area(s).pending_launch = PendingLaunch{"eu-1", {}, 0, {}}; },
  };
  for (const auto& given : busy) {
    f.state(given);
    const ActionResult answer = run(false);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Problem{Problem::Running{}});
    // Both marks are cleared after each turn, so the second turn is refused for the pending launch
    // alone.
    f.state([](CoordinatorState& s) {
      game_area(s).game_running = false;
      game_area(s).pending_launch.reset();
    });
  }
  EXPECT_TRUE(net.runs().empty());
  EXPECT_TRUE(setting());
  EXPECT_EQ(status(), core::VpnBypass::Past);
  EXPECT_EQ(recorded().size(), 2u);
}

// A declined prompt is answered as a success and a failed or unfinished removal as ActionFailed,
// yet all three leave setting and record as they were and show the reason in the status.
TEST_F(SwitchingOff, StopsAtTheFirstRemovalThatDoesNotGoThrough) {
  auto lingering = std::make_shared<test::LingeringProcess>();
  struct Row {
    const char* name;
    test::FakeRouting::Run run;
    std::optional<std::string> failure;  // none: declined, answered null
    core::VpnBypass status;
    std::string line;
  };
  // The unfinished row has to come last: it leaves the administrator action marked as running, and
  // a row after it would be refused before its own script was asked.
  const std::vector<Row> rows = {
      {"declined", test::FakeRouting::declined(), std::nullopt, core::VpnBypass::Declined,
       "vpn bypass: route to 198.51.100.20 taken away: Declined"},
      {"failed", test::FakeRouting::exit_code(1), "netsh.exe exit code 1", core::VpnBypass::Failed,
       "vpn bypass: route to 198.51.100.20 taken away: Failed(\"netsh.exe exit code 1\")"},
      {"unfinished", test::FakeRouting::timed_out(lingering, false), "netsh.exe timed out",
       core::VpnBypass::Failed,
       "vpn bypass: route to 198.51.100.20 taken away: Unfinished(\"netsh.exe timed out\")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The script holds a reference to this turn's row, so it must be replaced before anything runs
    // after the loop.
    net.script = [&](std::size_t, std::string_view) { return std::optional(row.run); };
    // The list of runs grows over all rows, hence the comparison with the count before this one.
    const std::size_t runs = net.runs().size();
    const ActionResult answer = run(false);
    if (row.failure) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(),
                (Problem{Problem::ActionFailed{core::Action::FixAsAdmin, *row.failure}}));
      EXPECT_TRUE(f.logged("vpn bypass: 198.51.100.20: " + *row.failure));
    } else {
      EXPECT_TRUE(answer);
      EXPECT_TRUE(f.logged("vpn bypass: 198.51.100.20: declined"));
    }
    EXPECT_EQ(removal_lines().back(), row.line);
    // One prompt: the second route is not touched.
    EXPECT_EQ(net.runs().size(), runs + 1);
    EXPECT_EQ(status(), row.status);
    EXPECT_TRUE(setting());
    EXPECT_EQ(recorded().size(), 2u);
    EXPECT_FALSE(f.logged("vpn bypass: off"));
    // No failure line of the failure routines.
    for (const auto& line : f.log_lines()) {
      EXPECT_FALSE(line.starts_with("FixAsAdmin failed")) << line;
    }
  }
  // The unfinished removal keeps every later one from running.
  net.script = nullptr;
  const ActionResult busy = run(false);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(),
            (Problem{Problem::ActionFailed{core::Action::FixAsAdmin,
                                           "another administrator action is still in progress"}}));
  // One run for each of the three rows; the refused fourth attempt adds none.
  EXPECT_EQ(net.runs().size(), 3u);
}

// Routes go before the save, so a save that fails finds them already removed: two commands ran and
// the record is empty, while setting and status still say the bypass is on.
TEST_F(SwitchingOff, FailedSaveAfterTheRoutesWentKeepsTheSettingAndTheStatus) {
  f.make_unreadable("settings.json");
  expect_failed(run(false), core::Action::SaveSettings);
  EXPECT_EQ(net.runs().size(), 2u);
  EXPECT_TRUE(recorded().empty());
  EXPECT_TRUE(setting());
  EXPECT_EQ(status(), core::VpnBypass::Past);
  EXPECT_FALSE(f.logged("vpn bypass: off"));
}

// Switching on is a choice for later launches; existing routes, their record and the status stay
// as they are.
TEST_F(SwitchingOff, OnTouchesNoRoute) {
  ASSERT_TRUE(run(true));
  EXPECT_TRUE(net.runs().empty());
  EXPECT_EQ(recorded().size(), 2u);
  EXPECT_EQ(status(), core::VpnBypass::Past);
  EXPECT_TRUE(f.logged("vpn bypass: on"));
}

// Declined gives no failure text either, although it does stop the removal: callers have to tell
// it from Done by the outcome itself, not by this function.
TEST(RouteRemovalFailure, NothingCountsAsDoneAndNoGameAsAFailure) {
  using core::AdminOutcome;
  EXPECT_EQ(route_removal_failure(AdminOutcome::Done{}), std::nullopt);
  EXPECT_EQ(route_removal_failure(AdminOutcome::Nothing{}), std::nullopt);
  EXPECT_EQ(route_removal_failure(AdminOutcome::Declined{}), std::nullopt);
  EXPECT_EQ(route_removal_failure(AdminOutcome::NoGame{}), "NoGame");
  EXPECT_EQ(route_removal_failure(AdminOutcome::Failed{"x"}), "x");
  EXPECT_EQ(route_removal_failure(AdminOutcome::Unfinished{"y"}), "y");
}

// Without a route record, switching on must start no program at all.
TEST_F(VpnBypassSetting, OnRecordsTheChoiceAndLeavesTheStatus) {
  f.create();
  f.state([](CoordinatorState& s) { network_area(s).vpn_bypass_state = core::VpnBypass::Past; });
  ASSERT_TRUE(run(true));
  f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(settings_area(s).vpn_bypass);
    EXPECT_EQ(network_area(s).vpn_bypass_state, core::VpnBypass::Past);
  });
  EXPECT_TRUE(f.logged("vpn bypass: on"));
  EXPECT_TRUE(f.os.programs->spawned().empty());
}

// The running game matters only when there are routes to remove. Here the record is empty, so the
// setting is saved and the old Blocked status becomes no status.
TEST_F(VpnBypassSetting, OffWithNothingHeldSavesAndClearsTheStatusEvenWhileTheGameRuns) {
  f.create();
  f.state([](CoordinatorState& s) {
    settings_area(s).vpn_bypass = true;
    game_area(s).game_running = true;
    network_area(s).vpn_bypass_state = core::VpnBypass::Blocked;
  });
  ASSERT_TRUE(run(false));
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(settings_area(s).vpn_bypass);
    EXPECT_FALSE(network_area(s).vpn_bypass_state);
  });
  EXPECT_TRUE(f.logged("vpn bypass: off"));
}

// The status is cleared only after a successful save; otherwise the setting would still be on with
// no status to go with it.
TEST_F(VpnBypassSetting, FailedSaveAnswersSaveSettingsAndKeepsSettingAndStatus) {
  f.create();
  f.state([](CoordinatorState& s) {
    settings_area(s).vpn_bypass = true;
    network_area(s).vpn_bypass_state = core::VpnBypass::Past;
  });
  f.make_unreadable("settings.json");
  expect_failed(run(false), core::Action::SaveSettings);
  f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(settings_area(s).vpn_bypass);
    EXPECT_EQ(network_area(s).vpn_bypass_state, core::VpnBypass::Past);
  });
  EXPECT_FALSE(f.logged("vpn bypass: off"));
}

}  // namespace
}  // namespace kovra::runtime
