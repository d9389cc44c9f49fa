#include "runtime/steam/steam_restart_for_mods.h"

#include "core/records/settings.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/coordinator/state/updates_state.h"
#include "tests/runtime/steam/steam_tasks_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::SteamTasksFixture;

const core::ModKeyList kWaiting = SteamTasksFixture::keys({"11", "22"});

// Everything allows the restart: the setting on, the window focused, nothing else under way, the
// same mods waiting, the player warned about them, and no game in the process list.
void allow_restart(SteamTasksFixture& t) {
  t.running({"explorer.exe"});
  t.f.state([](CoordinatorState& s) {
    settings_area(s).steam_restart_auto = true;
    evaluation_area(s).readiness = SteamTasksFixture::update_pending({"11", "22"});
    steam_area(s).steam_restart_watch.pending = kWaiting;
  });
}

struct CheckRow {
  const char* name;
  std::function<void(SteamTasksFixture&)> change;
  core::ModKeyList restart_list = kWaiting;
  bool warning_matched = true;  // so it is used up although the restart is called off
};

TEST(RestartSteamForMods, EachCheckFailingAloneCallsTheRestartOff) {
  const auto in_state = [](std::function<void(CoordinatorState&)> f) {
    return [f](SteamTasksFixture& t) { t.f.state(f); };
  };
  const std::vector<CheckRow> rows = {
      {"setting off",
       in_state([](CoordinatorState& s) { settings_area(s).steam_restart_auto = false; })},
      {"window in the background",
       in_state([](CoordinatorState& s) { game_area(s).window_focused = false; })},
      {"launch pending", in_state([](CoordinatorState& s) {
         game_area(s).pending_launch = PendingLaunch{};
         game_area(s).pending_launch->server_id = "eu-1";
       })},
      {"update installing",
       in_state([](CoordinatorState& s) { updates_area(s).update_installing = true; })},
      {"Steam restarting",
       in_state([](CoordinatorState& s) { steam_area(s).steam_restarting = true; })},
      {"mods request running", in_state([](CoordinatorState& s) {
         mods_area(s).mods_request = ModsRequestRun{};
         mods_area(s).mods_request->server_id = "eu-1";
       })},
      {"download command under way",
       in_state([](CoordinatorState& s) { mods_area(s).mods_tasks_running = 1; })},
      {"a failing request still covers the mods", in_state([](CoordinatorState& s) {
         settings_area(s).auto_download_mods = true;
         settings_area(s).mods_consent = true;
         evaluation_area(s).readiness->passport =
             core::PassportState{core::PassportState::Accepted{7, "1.28", false}};
         mods_area(s).mods_server_id = "eu-1";
         mods_area(s).mods_backoff.server_id = "eu-1";
         mods_area(s).mods_backoff.keys = kWaiting;
         mods_area(s).mods_backoff.failures = 1;
       })},
      {"one more mod waits", in_state([](CoordinatorState& s) {
         evaluation_area(s).readiness = SteamTasksFixture::update_pending({"11", "22", "33"});
       })},
      {"another version waits",
       in_state([](CoordinatorState& s) { evaluation_area(s).readiness->mods[1].server = "3"; })},
      {"another server selected", in_state(SteamTasksFixture::select_another_server)},
      {"the game runs", [](SteamTasksFixture& t) { t.running({"explorer.exe", "dayz_x64.exe"}); }},
      {"its anti-cheat starter runs",
       [](SteamTasksFixture& t) { t.running({"explorer.exe", "dayz_be.exe"}); }},
      {"no process list", [](SteamTasksFixture& t) { t.no_process_list(); }},
      {"an empty process list", [](SteamTasksFixture& t) { t.running({}); }},
      {"the player declined",
       in_state([](CoordinatorState& s) { steam_area(s).steam_restart_watch.pending.reset(); }),
       kWaiting, false},
      {"warned about other mods", in_state([](CoordinatorState& s) {
         steam_area(s).steam_restart_watch.pending = SteamTasksFixture::keys({"11"});
       }),
       kWaiting, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SteamTasksFixture t;
    t.create();
    allow_restart(t);
    row.change(t);
    const auto pending_before = t.f.state(
        [](const CoordinatorState& s) { return steam_area(s).steam_restart_watch.pending; });
    auto task = t.start(restart_steam_for_mods(t.f.shared(), row.restart_list));
    t.settle();
    ASSERT_TRUE(task->done());
    EXPECT_EQ(t.lines(),
              std::vector<std::string>{"Steam restart for mod updates: called off, things changed "
                                       "meanwhile"});
    EXPECT_TRUE(t.f.os.programs->spawned().empty()) << "Steam left alone";
    t.f.state([&](const CoordinatorState& s) {
      if (row.warning_matched) {
        EXPECT_FALSE(steam_area(s).steam_restart_watch.pending);
      } else {
        EXPECT_EQ(steam_area(s).steam_restart_watch.pending, pending_before);
      }
      EXPECT_EQ(steam_area(s).steam_restarting, row.name == std::string("Steam restarting"));
    });
    EXPECT_EQ(t.f.last_snapshot().body.steam_restart_warning,
              t.f.state([](const CoordinatorState& s) {
                return steam_area(s).steam_restart_watch.pending.has_value() ||
                       steam_area(s).steam_restart_watch.warned.has_value();
              }));
  }
}

// Only a list that names what runs tells that the game does not: a list without a single name
// tells as little as no list.
TEST(RestartSteamForMods, OnlyAListWithNamesAndWithoutTheGameLetsTheRestartGo) {
  using Names = std::optional<std::vector<std::string>>;
  struct Row {
    const char* name;
    Names processes;
    bool go;
  };
  const std::vector<Row> rows = {
      {"names without the game", std::vector<std::string>{"explorer.exe", "steam.exe"}, true},
      {"no list", std::nullopt, false},
      {"a list without names", std::vector<std::string>{}, false},
      {"the game", std::vector<std::string>{"explorer.exe", "dayz_x64.exe"}, false},
      {"its anti-cheat starter", std::vector<std::string>{"dayz_be.exe"}, false},
  };
  SteamTasksFixture t;
  auto& c = t.create();
  allow_restart(t);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const bool go = t.f.state([&](CoordinatorState& s) {
      return steam_restart_still_wanted(SteamAreas::of(s), kWaiting, row.processes, c.uptime());
    });
    EXPECT_EQ(go, row.go);
  }
}

TEST(RestartSteamForMods, ALateProcessListCallsTheRestartOff) {
  SteamTasksFixture t;
  t.create();
  allow_restart(t);
  auto task = t.start(restart_steam_for_mods(t.f.shared(), kWaiting));
  t.f.rt.drain();
  t.f.rt.advance(10s);  // the listing never answers
  ASSERT_TRUE(task->done());
  EXPECT_TRUE(t.f.logged("Steam restart for mod updates: called off, things changed meanwhile"));
  EXPECT_TRUE(t.f.os.programs->spawned().empty());
}

TEST(RestartSteamForMods, EverythingHoldingRestartsSteamAfterTheProcessLock) {
  SteamTasksFixture t;
  auto& c = t.create();
  allow_restart(t);
  auto held = c.process_lock.try_lock();
  ASSERT_TRUE(held);
  auto task = t.start(restart_steam_for_mods(t.f.shared(), kWaiting));
  t.settle();
  EXPECT_EQ(t.f.rt.pool.submitted(), 0u) << "nothing happens before the process lock is free";
  held->unlock();
  t.settle();
  t.f.rt.advance(500ms);
  t.settle();
  ASSERT_TRUE(task->done());
  EXPECT_EQ(t.lines(), (std::vector<std::string>{
                           "restarting Steam by itself: mods wait for Steam to fetch them",
                           "restarted Steam"}));
  EXPECT_EQ(t.spawned_args(), (std::vector<std::string>{"steam.exe -shutdown", "steam.exe"}));
  const auto& sent = t.f.snapshots();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_TRUE(sent[sent.size() - 2].body.steam_restarting);
  EXPECT_FALSE(sent.back().body.steam_restarting);
  EXPECT_FALSE(sent.back().body.steam_restart_warning);
}

TEST(RestartSteamForMods, AFailedRestartIsLoggedInTheProblemsForm) {
  SteamTasksFixture t;
  t.create();
  allow_restart(t);
  t.f.os.programs->on_spawn =
      [](const test::Command& command) -> std::expected<void, test::PlatformError> {
    if (command.args.empty()) {
      return std::unexpected(test::PlatformError::other("no start"));
    }
    return {};
  };
  auto task = t.start(restart_steam_for_mods(t.f.shared(), kWaiting));
  t.settle();
  t.f.rt.advance(500ms);
  t.settle();
  ASSERT_TRUE(task->done());
  EXPECT_EQ(t.lines(),
            (std::vector<std::string>{
                "restarting Steam by itself: mods wait for Steam to fetch them",
                "RestartSteam failed: no start",
                "Steam restart for mod updates failed: ActionFailed { action: RestartSteam, "
                "detail: \"no start\" }"}));
}

}  // namespace
}  // namespace kovra::runtime
