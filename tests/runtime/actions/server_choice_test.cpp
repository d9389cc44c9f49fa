/*
 * Drives select_server through the actions fixture and checks what a choice leaves in the state,
 * settings.json, the published snapshot, the readiness wake and a running mods request. An
 * accepted choice, even of the server already selected, is saved first and then drops the
 * readiness and raises the list generation by one. A refused or failed choice must leave all of
 * that alone. The tests call mark_log and mark_snapshots after their set-up, so that new_lines and
 * new_snapshots count what the command itself caused.
 */
#include "runtime/actions/server_choice.h"

#include "core/records/settings.h"
#include "runtime/actions/mods_download.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "tests/runtime/actions/actions_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::test {
namespace {

using runtime::ActionResult;
using runtime::CoordinatorState;

// "eu-1" (selected) and "eu-2" listed.
void add_second_server(ActionsFixture& a) {
  // Copies the first listed server, so the fixture must already list one. Only the id and the name
  // differ between the two.
  a.s.f.state([](CoordinatorState& s) {
    core::Server second = server_list_area(s).servers.front();
    second.id = "eu-2";
    second.name = "EU 2";
    server_list_area(s).servers.push_back(second);
  });
}

// A running mods request of `server`, with a helper child that ends at once.
void running_request(ActionsFixture& a, const std::string& server) {
  a.helper_starts();
  // Gives download_mods a matching set to work on: readiness with mod 11 missing, the same server
  // in the readiness and in the settings, and a game install.
  a.s.f.state([&](CoordinatorState& s) {
    evaluation_area(s).readiness = SteamTasksFixture::missing({"11"});
    evaluation_area(s).readiness->server_id = server;
    settings_area(s).server_id = server;
    evaluation_area(s).game_install = a.install();
  });
  ASSERT_TRUE(a.run(runtime::download_mods(a.c())).has_value());
  ASSERT_TRUE(
      a.s.f.state([](const CoordinatorState& s) { return mods_area(s).mods_request.has_value(); }));
}

TEST(SelectServer, AnUnknownIdIsRefusedUnloggedAndChangesNothing) {
  // Ids are compared exactly: besides an unlisted and an empty id, neither another letter case nor
  // a trailing space may match eu-1. Each id gets a fresh fixture, so a file or wake left by one
  // cannot affect the next.
  for (const std::string id : {"eu-3", "", "EU-1", "eu-1 "}) {
    SCOPED_TRACE(id);
    ActionsFixture a;
    a.create();
    a.mark_log();
    a.mark_snapshots();

    const ActionResult result = a.run(runtime::select_server(a.c(), id));

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), core::Problem{core::Problem::ServerNotFound{id}});
    EXPECT_TRUE(a.new_lines().empty());
    EXPECT_EQ(a.new_snapshots(), 0U);
    EXPECT_FALSE(a.s.f.exists("settings.json"));
    EXPECT_FALSE(a.c()->wake.pending());
  }
}

TEST(SelectServer, SavesTheChoiceDropsThePreviousStateAndWakesReadiness) {
  ActionsFixture a;
  a.create();
  add_second_server(a);
  // Fills each place that holds something learnt under eu-1. After the switch the readiness, the
  // VPN status and the pending restart must be gone, while the live answer stays.
  a.s.f.state([](CoordinatorState& s) {
    evaluation_area(s).readiness = ActionsFixture::on_disk({"11"});
    network_area(s).vpn_bypass_state = core::VpnBypass::Blocked;
    steam_area(s).steam_restart_watch.pending = SteamTasksFixture::keys({"11"});
    server_list_area(s).live_servers["eu-1"] = core::A2sInfo{};
  });
  // Read before the command because only the step of one matters, not the number it starts from.
  const auto generation = a.s.f.state(
      [](const CoordinatorState& s) { return server_list_area(s).server_list_generation; });

  ASSERT_TRUE(a.run(runtime::select_server(a.c(), "eu-2")).has_value());

  a.s.f.state([&](const CoordinatorState& s) {
    EXPECT_EQ(settings_area(s).server_id, "eu-2");
    EXPECT_FALSE(evaluation_area(s).readiness.has_value());
    EXPECT_EQ(server_list_area(s).server_list_generation, generation + 1);
    EXPECT_FALSE(steam_area(s).steam_restart_watch.pending.has_value());
    EXPECT_FALSE(network_area(s).vpn_bypass_state.has_value());
    EXPECT_EQ(server_list_area(s).live_servers.size(), 1U);  // live answers belong to every server
  });
  EXPECT_NE(a.settings_file().find("\"server_id\": \"eu-2\""), std::string::npos);
  // The snapshot is checked apart from the state: a reset that was stored but not published would
  // pass the checks above and fail here.
  const auto shown = a.s.f.last_snapshot().body;
  EXPECT_EQ(shown.settings.server_id, "eu-2");
  EXPECT_FALSE(shown.readiness.has_value());
  EXPECT_FALSE(shown.steam_restart_warning);
  EXPECT_TRUE(a.c()->wake.pending());
}

TEST(SelectServer, TheSameServerIsSavedAndResetAgain) {
  ActionsFixture a;
  a.create();
  // Gives the reset something to remove. Without a stored readiness, a command that skipped the
  // unchanged id would still leave it empty.
  a.s.f.state(
      [](CoordinatorState& s) { evaluation_area(s).readiness = ActionsFixture::on_disk({"11"}); });
  const auto generation = a.s.f.state(
      [](const CoordinatorState& s) { return server_list_area(s).server_list_generation; });

  ASSERT_TRUE(a.run(runtime::select_server(a.c(), "eu-1")).has_value());

  EXPECT_TRUE(a.s.f.exists("settings.json"));
  a.s.f.state([&](const CoordinatorState& s) {
    EXPECT_FALSE(evaluation_area(s).readiness.has_value());
    EXPECT_EQ(server_list_area(s).server_list_generation, generation + 1);
  });
  EXPECT_TRUE(a.c()->wake.pending());
}

TEST(SelectServer, AFailedSaveLeavesChoiceReadinessWarningAndVpnStatus) {
  ActionsFixture a;
  a.create();
  add_second_server(a);
  // These are values a successful switch would drop. They must all survive, which holds only if
  // the command saves the file before it resets anything.
  a.s.f.state([](CoordinatorState& s) {
    evaluation_area(s).readiness = ActionsFixture::on_disk({"11"});
    network_area(s).vpn_bypass_state = core::VpnBypass::Blocked;
    steam_area(s).steam_restart_watch.pending = SteamTasksFixture::keys({"11"});
  });
  a.refuse_settings_writes();
  a.mark_snapshots();

  const ActionResult result = a.run(runtime::select_server(a.c(), "eu-2"));

  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is<core::Problem::ActionFailed>());
  a.s.f.state([](const CoordinatorState& s) {
    EXPECT_EQ(settings_area(s).server_id, "eu-1");
    EXPECT_TRUE(evaluation_area(s).readiness.has_value());
    EXPECT_TRUE(network_area(s).vpn_bypass_state.has_value());
    EXPECT_TRUE(steam_area(s).steam_restart_watch.pending.has_value());
  });
  EXPECT_EQ(a.new_snapshots(), 0U);
  EXPECT_FALSE(a.c()->wake.pending());
}

TEST(SelectServer, OfTwoAtOnceTheLaterWins) {
  ActionsFixture a;
  a.create();
  add_second_server(a);
  // Both commands are started before either is driven to its end, so they overlap. The second asks
  // for eu-1, which is also the starting choice, so the state alone would look right if neither
  // had done anything; the file shows that eu-1 was really saved.
  auto first = a.start(runtime::select_server(a.c(), "eu-2"));
  auto second = a.start(runtime::select_server(a.c(), "eu-1"));
  a.s.settle_until(first);
  a.s.settle_until(second);

  EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return settings_area(s).server_id; }),
            "eu-1");
  EXPECT_NE(a.settings_file().find("\"server_id\": \"eu-1\""), std::string::npos);
}

TEST(SelectServer, EndsOnlyAnotherServersModsRequest) {
  {
    ActionsFixture a;
    a.create();
    add_second_server(a);
    // The request and the current choice are both eu-2, so choosing eu-2 again must keep the
    // request.
    running_request(a, "eu-2");
    // Set after the request has started, so that its own log lines are not counted.
    a.mark_log();
    ASSERT_TRUE(a.run(runtime::select_server(a.c(), "eu-2")).has_value());
    EXPECT_TRUE(a.s.f.state(
        [](const CoordinatorState& s) { return mods_area(s).mods_request.has_value(); }));
    EXPECT_TRUE(a.new_lines().empty());
  }
  {
    ActionsFixture a;
    a.create();
    add_second_server(a);
    // The same request as above, but now the choice moves to eu-1 and the request must end.
    running_request(a, "eu-2");
    ASSERT_TRUE(a.run(runtime::select_server(a.c(), "eu-1")).has_value());
    EXPECT_FALSE(a.s.f.state(
        [](const CoordinatorState& s) { return mods_area(s).mods_request.has_value(); }));
    EXPECT_FALSE(a.s.f.last_snapshot().body.mods_job.running);
    // The one start counted is that of running_request.
    EXPECT_EQ(a.helper_start_count(), 1);  // Steam is not asked for the new server's mods
  }
}

}  // namespace
}  // namespace kovra::test
