/*
 * Checks the commands that start, restart or open pages in Steam, and the one that declines a
 * restart, by running them against a faked system and then reading the answer, the spawned command
 * lines, the log, the snapshots and the coordinator's state. A start first looks Steam up and then
 * spawns it, as separate pool jobs, so a test can hold either one back and move the fake clock
 * past its limit. Two locks matter: starts queue on `steam_start_lock`, while a restart needs
 * `process_lock`. Each case builds its own fixture, so no phase, log line or held lock carries
 * over.
 */
#include "runtime/actions/steam_commands.h"

#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "tests/runtime/actions/actions_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;
using runtime::ActionResult;
using runtime::CoordinatorState;

// The command marks the phase and leaves a wake pending, but publishes no snapshot of its own,
// hence the count of zero. The start lock must be free again at the end, or the next start would
// wait forever.
TEST(StartSteam, StartsSteamAlsoWhenItRunsMarksThePhaseLogsAndWakes) {
  ActionsFixture a;
  a.create();
  a.mark_snapshots();

  const ActionResult result = a.run(runtime::start_steam(a.c()));

  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(a.s.spawned_args(), std::vector<std::string>{"steam.exe"});
  EXPECT_EQ(a.phase(), core::kSteamPhaseStarted);
  EXPECT_EQ(a.new_lines(), std::vector<std::string>{"started Steam"});
  EXPECT_TRUE(a.c()->wake.pending());
  EXPECT_EQ(a.new_snapshots(), 0U);
  EXPECT_FALSE(a.c()->steam_start_lock.locked());
}

TEST(StartSteam, RefusalsStartNothingAndLeaveThePhase) {
  struct Row {
    std::string name;
    std::function<void(ActionsFixture&)> setup;
    core::Problem answer;
    // The whole log expected after the refusal. A missing Steam is answered as its own problem and
    // leaves no line, while a refused action is logged with its detail.
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"mod removal",
       [](ActionsFixture& a) {
         a.s.f.state([](CoordinatorState& s) { steam_area(s).mod_removal_active = true; });
       },
       failed(core::Action::StartSteam, "Steam is closed while a mod is removed"),
       {"StartSteam failed: Steam is closed while a mod is removed"}},
      {"no Steam",
       [](ActionsFixture& a) { std::filesystem::remove(a.s.steam_dir() / "steam.exe"); },
       core::Problem{core::Problem::SteamNotFound{}},
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ActionsFixture a;
    a.create();
    // The setup runs after `create`, so removing steam.exe here also shows that the command looks
    // for the file when it runs and does not rely on what was there at creation.
    row.setup(a);
    const ActionResult result = a.run(runtime::start_steam(a.c()));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), row.answer);
    EXPECT_TRUE(a.s.spawned_args().empty());
    EXPECT_EQ(a.phase(), core::kSteamPhaseNone);
    EXPECT_EQ(a.new_lines(), row.lines);
    EXPECT_FALSE(a.c()->wake.pending());
  }
}

// The time limit covers the look-up too. As the start is never reached, the phase stays at none,
// unlike a start that fails or hangs after the look-up.
TEST(StartSteam, AHangingLookUpIsTimedOut) {
  ActionsFixture a;
  a.create();
  auto finished = a.start(runtime::start_steam(a.c()));
  a.s.f.rt.drain();
  a.s.f.rt.advance(10s);  // the folder job never runs
  ASSERT_TRUE(finished->done());
  EXPECT_EQ(*finished->value, std::unexpected(failed(core::Action::StartSteam, "timed out")));
  EXPECT_EQ(a.phase(), core::kSteamPhaseNone);
  EXPECT_TRUE(a.s.f.logged("StartSteam failed: timed out"));
}

// The phase is marked before the outcome of the start is known, so it stays marked on failure. The
// success line and the wake depend on the outcome and must be missing in both cases.
TEST(StartSteam, AFailedOrLateStartStillMarksThePhaseButNeitherLogsSuccessNorWakes) {
  {
    ActionsFixture a;
    a.create();
    a.starts_fail("access denied");
    const ActionResult result = a.run(runtime::start_steam(a.c()));
    EXPECT_EQ(result, std::unexpected(failed(core::Action::StartSteam, "access denied")));
    EXPECT_EQ(a.phase(), core::kSteamPhaseStarted);
    EXPECT_EQ(a.new_lines(), std::vector<std::string>{"StartSteam failed: access denied"});
    EXPECT_FALSE(a.c()->wake.pending());
  }
  {
    ActionsFixture a;
    a.create();
    auto finished = a.start(runtime::start_steam(a.c()));
    a.s.f.rt.drain();
    ASSERT_TRUE(a.s.f.rt.pool.run_next());  // the folder look-up; the start then hangs
    a.s.f.rt.drain();
    a.s.f.rt.advance(20s);
    // Settling runs the start job that was still held. It ends after the command has answered
    // "timed out", and this late end must not add the success line or a wake.
    a.s.settle();
    ASSERT_TRUE(finished->done());
    EXPECT_EQ(*finished->value, std::unexpected(failed(core::Action::StartSteam, "timed out")));
    EXPECT_EQ(a.phase(), core::kSteamPhaseStarted);
    EXPECT_FALSE(a.s.f.logged("started Steam"));
    EXPECT_FALSE(a.c()->wake.pending());
  }
}

TEST(StartSteam, TheSecondStartWaitsForTheFirst) {
  ActionsFixture a;
  a.create();
  auto first = a.start(runtime::start_steam(a.c()));
  auto second = a.start(runtime::start_steam(a.c()));
  a.s.f.rt.drain();
  ASSERT_TRUE(a.s.f.rt.pool.run_next());  // the first look-up
  a.s.f.rt.drain();
  // If the second command did not wait for the lock, its own look-up would be queued beside the
  // first one's start and the count would be 2.
  EXPECT_EQ(a.s.f.rt.pool.pending(), 1U) << "only the first one's start waits to run";
  a.s.settle_until(first);
  a.s.settle_until(second);
  EXPECT_EQ(a.s.spawned_args(), (std::vector<std::string>{"steam.exe", "steam.exe"}));
}

TEST(RestartSteam, WaitsForTheProcessLockAndAnswersTheRestart) {
  ActionsFixture a;
  a.create();
  auto held = a.c()->process_lock.try_lock();
  auto finished = a.start(runtime::restart_steam(a.c()));
  a.s.settle();
  EXPECT_FALSE(finished->done());
  EXPECT_TRUE(a.s.spawned_args().empty());
  // Releasing the guard lets the waiting restart take the lock, and the settling after it carries
  // the restart to the point where it waits for Steam to close.
  held.reset();
  a.s.settle();
  // A process list without Steam tells the restart that the shutdown worked. It notices this once
  // the clock has moved 500 ms, and only then starts Steam again.
  a.s.running({"explorer.exe"});
  a.advance_settled(500ms);
  ASSERT_TRUE(finished->done());
  EXPECT_TRUE(finished->value->has_value());
  EXPECT_EQ(a.s.spawned_args(), (std::vector<std::string>{"steam.exe -shutdown", "steam.exe"}));
  EXPECT_TRUE(a.s.f.logged("restarted Steam"));
  EXPECT_FALSE(a.s.f.last_snapshot().body.steam_restarting);
}

TEST(DeclineSteamRestart, TakesAShownOrRunningWarningAwayOnce) {
  // Both forms of the watch count as a warning in the snapshot: one already warned about, and one
  // whose keys are still pending. Declining has to clear either.
  for (const bool warned : {false, true}) {
    SCOPED_TRACE(warned);
    ActionsFixture a;
    a.create();
    a.s.f.state([&](CoordinatorState& s) {
      if (warned) {
        steam_area(s).steam_restart_watch.warned =
            core::RestartWarning{SteamTasksFixture::keys({"11"}), {}};
      } else {
        steam_area(s).steam_restart_watch.pending = SteamTasksFixture::keys({"11"});
      }
    });
    // The state was edited directly, which publishes nothing, so the warning must be published by
    // hand before the snapshot can show it.
    runtime::publish_snapshot(*a.c());
    ASSERT_TRUE(a.s.f.last_snapshot().body.steam_restart_warning);

    EXPECT_TRUE(a.run(runtime::decline_steam_restart(a.c())).has_value());
    EXPECT_FALSE(a.s.f.last_snapshot().body.steam_restart_warning);
    EXPECT_EQ(a.new_lines(), std::vector<std::string>{"Steam restart for mod updates: declined"});

    a.mark_snapshots();
    EXPECT_TRUE(a.run(runtime::decline_steam_restart(a.c())).has_value());
    // `new_lines` still includes the line of the first decline, so a size of 1 means that the
    // second added none.
    EXPECT_EQ(a.new_lines().size(), 1U) << "no warning: no line";
    EXPECT_EQ(a.new_snapshots(), 0U);
  }
}

// Declining must not take `process_lock`; otherwise the player's answer would hang until the
// restart had finished.
TEST(DeclineSteamRestart, IsAnsweredWhileARestartHoldsTheProcessLock) {
  ActionsFixture a;
  a.create();
  auto held = a.c()->process_lock.try_lock();
  auto finished = a.start(runtime::decline_steam_restart(a.c()));
  a.s.settle();
  EXPECT_TRUE(finished->done());
}

// The rule is about length and characters, not value: 20 digits pass and 21 do not, and "0012"
// reaches the address with its zeros kept. Signs, spaces and digits outside ASCII are refused
// before anything is spawned.
TEST(WorkshopIds, OnlyOneToTwentyAsciiDigitsReachSteam) {
  struct Row {
    std::string id;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"1", true},
      {"12345678901234567890", true},
      {"0012", true},
      {"123456789012345678901", false},
      {"", false},
      {" 1", false},
      {"1 ", false},
      {"+1", false},
      {"-1", false},
      {"1a", false},
      {"\xEF\xBC\x91", false},  // fullwidth one
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    ActionsFixture a;
    a.create();
    // Empty for accepted ids, which need the lock free. For refused ids the guard lives until the
    // end of the row, so a command that queued for the lock would still be unfinished after
    // settling.
    std::optional<runtime::async::AsyncMutex::Guard> held;
    if (!row.accepted) {
      held = a.c()->steam_start_lock.try_lock();  // a refusal must not wait for it
    }
    auto finished = a.start(runtime::open_workshop(a.c(), row.id));
    a.s.settle();
    ASSERT_TRUE(finished->done());
    if (row.accepted) {
      EXPECT_TRUE(finished->value->has_value());
      EXPECT_EQ(a.s.spawned_args(),
                std::vector<std::string>{"steam.exe steam://url/CommunityFilePage/" + row.id});
    } else {
      EXPECT_EQ(*finished->value, std::unexpected(core::Problem{core::Problem::BadWorkshopId{}}));
      EXPECT_TRUE(a.s.spawned_args().empty());
    }
    EXPECT_TRUE(a.new_lines().empty());
  }
}

TEST(SteamPages, ValidateLogsOnlyAfterASuccessAndDownloadsLogsNothing) {
  {
    ActionsFixture a;
    a.create();
    EXPECT_TRUE(a.run(runtime::validate_game(a.c())).has_value());
    EXPECT_EQ(a.s.spawned_args(), std::vector<std::string>{"steam.exe steam://validate/221100"});
    EXPECT_EQ(a.new_lines(), std::vector<std::string>{"asked Steam to verify DayZ"});
    // Unlike `start_steam`, asking for a verification neither marks the start phase nor wakes the
    // coordinator, although it too launches steam.exe.
    EXPECT_EQ(a.phase(), core::kSteamPhaseNone);
    EXPECT_FALSE(a.c()->wake.pending());
  }
  {
    ActionsFixture a;
    std::filesystem::remove(a.s.steam_dir() / "steam.exe");
    a.create();
    EXPECT_EQ(a.run(runtime::validate_game(a.c())),
              std::unexpected(core::Problem{core::Problem::SteamNotFound{}}));
    EXPECT_TRUE(a.new_lines().empty());
  }
  {
    ActionsFixture a;
    a.create();
    a.starts_fail("no such file");
    EXPECT_EQ(a.run(runtime::open_downloads(a.c())),
              std::unexpected(failed(core::Action::OpenDownloads, "no such file")));
    EXPECT_EQ(a.new_lines(), std::vector<std::string>{"OpenDownloads failed: no such file"});
  }
  {
    ActionsFixture a;
    a.create();
    a.s.f.state([](CoordinatorState& s) { steam_area(s).mod_removal_active = true; });
    EXPECT_EQ(a.run(runtime::validate_game(a.c())),
              std::unexpected(
                  failed(core::Action::ValidateGame, "Steam is closed while a mod is removed")));
    EXPECT_TRUE(a.s.spawned_args().empty());
  }
}

}  // namespace
}  // namespace kovra::test
