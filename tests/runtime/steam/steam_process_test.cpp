/*
 * Follows Steam's process through look-up, shut-down, wait and restart, including what each step
 * leaves in the shared state, the log and the snapshots. find_steam_for_action yields the folder
 * that close_steam takes, and restart_steam_now runs the whole chain and then starts Steam again.
 * Process lists and spawn results are set by the test, and time is the runtime's own clock, so
 * limits such as the 30 s wait are checked exactly. Jobs and clock advance separately: a job left
 * in the pool while the clock moves is how a time-out is made.
 */
#include "runtime/steam/steam_process.h"

#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "tests/runtime/steam/steam_tasks_fixture.h"

#include <gtest/gtest.h>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::SteamTasksFixture;

core::Problem failed(core::Action action, std::string detail) {
  return core::action_failed_from_string(action, std::move(detail));
}

// Reads the phase through state(), so it can be checked while a coroutine is still waiting.
std::uint8_t phase(SteamTasksFixture& t) {
  return t.f.state([](const CoordinatorState& s) { return steam_area(s).steam_sign_in.phase; });
}

// Moves the clock in half-second steps, letting every job run after each.
void advance_settled(SteamTasksFixture& t, std::chrono::milliseconds total) {
  // One long advance() would let the time pass before the process listings could run. A total
  // between two steps is rounded up: 700ms moves the clock by 1s.
  for (auto done = 0ms; done < total; done += 500ms) {
    t.f.rt.advance(500ms);
    t.settle();
  }
}

// An action and whether a running mod removal must keep it from Steam.
struct GuardRow {
  core::Action action;
  const char* log_name;
  bool refused;
};

TEST(FindSteamForAction, ModRemovalRefusesEveryActionButTheRedownload) {
  const std::vector<GuardRow> rows = {
      {core::Action::StartSteam, "StartSteam", true},
      {core::Action::RestartSteam, "RestartSteam", true},
      {core::Action::OpenWorkshop, "OpenWorkshop", true},
      {core::Action::ValidateGame, "ValidateGame", true},
      {core::Action::OpenDownloads, "OpenDownloads", true},
      {core::Action::RedownloadMod, "RedownloadMod", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.log_name);
    SteamTasksFixture t;
    auto& c = t.create();
    t.f.state([](CoordinatorState& s) { steam_area(s).mod_removal_active = true; });
    auto found = t.f.rt.start(find_steam_for_action(t.f.shared(), row.action));
    t.settle();
    ASSERT_TRUE(found->done());
    if (row.refused) {
      EXPECT_EQ(*found->value,
                std::unexpected(failed(row.action, "Steam is closed while a mod is removed")));
      // Comparing all lines shows that the refusal is logged once and nothing else is.
      EXPECT_EQ(t.lines(), std::vector<std::string>{std::string(row.log_name) +
                                                    " failed: Steam is closed while a mod "
                                                    "is removed"});
    } else {
      // The result is the folder, not the path of steam.exe inside it.
      EXPECT_EQ(*found->value, t.steam_dir());
      EXPECT_TRUE(t.lines().empty());
    }
    (void)c;
  }
}

TEST(FindSteamForAction, FolderNoneAndLateLookUp) {
  {
    SteamTasksFixture t;
    t.create();
    auto found = t.f.rt.start(find_steam_for_action(t.f.shared(), core::Action::StartSteam));
    t.settle();
    EXPECT_EQ(*found->value, t.steam_dir());
  }
  {
    SteamTasksFixture t;
    std::filesystem::remove(t.steam_dir() / "steam.exe");
    t.create();
    auto found = t.f.rt.start(find_steam_for_action(t.f.shared(), core::Action::StartSteam));
    t.settle();
    EXPECT_EQ(*found->value, std::unexpected(core::Problem{core::Problem::SteamNotFound{}}));
    EXPECT_TRUE(t.lines().empty()) << "Steam not installed is no failure to log";
  }
  {
    SteamTasksFixture t;
    t.create();
    // Only drained from here on: that queues the look-up job without running it, so the ten
    // seconds pass with no answer.
    auto found = t.f.rt.start(find_steam_for_action(t.f.shared(), core::Action::ValidateGame));
    t.f.rt.drain();
    t.f.rt.advance(10s);  // the look-up job never runs
    ASSERT_TRUE(found->done());
    EXPECT_EQ(*found->value, std::unexpected(failed(core::Action::ValidateGame, "timed out")));
    EXPECT_TRUE(t.f.logged("ValidateGame failed: timed out"));
  }
}

// A look-up that failed or was given up is no time-out: the detail says what happened.
TEST(FindSteamForAction, AFailedOrCancelledLookUpKeepsItsOwnWords) {
  {
    SteamTasksFixture t;
    t.create();
    auto found = t.f.rt.start(find_steam_for_action(t.f.shared(), core::Action::ValidateGame));
    t.f.rt.drain();
    ASSERT_EQ(t.f.rt.pool.held().size(), 1u);
    // Dropping the held job ends the coroutine's wait with an error instead of a result, and that
    // error's text must reach the problem and the log.
    t.f.rt.pool.drop(t.f.rt.pool.held().front());
    t.f.rt.drain();
    ASSERT_TRUE(found->done());
    EXPECT_EQ(*found->value, std::unexpected(failed(core::Action::ValidateGame,
                                                    "blocking job dropped before it ran")));
    EXPECT_EQ(t.lines(),
              std::vector<std::string>{"ValidateGame failed: blocking job dropped before it ran"});
  }
  {
    SteamTasksFixture t;
    t.create();
    // Given up by an enclosing race while the look-up's job waits for a thread.
    asio::cancellation_signal outside;
    // Spawned directly on the io context because a cancellation slot has to be bound to it. Being
    // detached, it hands back no result, so the log line is the only evidence.
    asio::co_spawn(t.f.rt.io, find_steam_for_action(t.f.shared(), core::Action::ValidateGame),
                   asio::bind_cancellation_slot(outside.slot(), asio::detached));
    t.f.rt.drain();
    // Terminal is the kind that an Asio coroutine reacts to by default; a weaker kind alone would
    // be ignored.
    outside.emit(asio::cancellation_type::terminal);
    t.f.rt.drain();
    EXPECT_EQ(t.lines(), std::vector<std::string>{"ValidateGame failed: cancelled"});
  }
}

TEST(CloseSteam, SteamAlreadyGoneIsSeenAtTheFirstListingHalfASecondLater) {
  SteamTasksFixture t;
  t.create();
  // The list needs some other process in it, because an empty one doesn't count as Steam being
  // gone.
  t.running({"explorer.exe"});
  auto closed = t.f.rt.start(close_steam(t.f.shared(), t.steam_dir(), core::Action::RestartSteam));
  t.settle();
  // The shut-down command has run, but the clock hasn't moved, so the first listing is still to
  // come.
  EXPECT_FALSE(closed->done());
  EXPECT_EQ(phase(t), core::kSteamPhaseClosed) << "noted before the shut-down command";
  EXPECT_EQ(t.spawned_args(), std::vector<std::string>{"steam.exe -shutdown"});
  advance_settled(t, 500ms);
  ASSERT_TRUE(closed->done());
  EXPECT_EQ(*closed->value, true);
  EXPECT_EQ(closed->at, 500ms);
}

TEST(CloseSteam, FailingListingsKeepTheWaitGoingUntilSteamIsGone) {
  SteamTasksFixture t;
  t.create();
  // A failed listing must not be read as "Steam is gone", or the restart would go on while Steam
  // still runs.
  t.no_process_list();
  auto closed = t.f.rt.start(close_steam(t.f.shared(), t.steam_dir(), core::Action::RestartSteam));
  t.settle();
  advance_settled(t, 3s);
  t.running(std::vector<std::string>{});  // an empty list says nothing either
  advance_settled(t, 2s);
  EXPECT_FALSE(closed->done());
  t.running({"explorer.exe"});
  advance_settled(t, 500ms);
  ASSERT_TRUE(closed->done());
  EXPECT_EQ(*closed->value, true);
  // 3s of failing listings and 2s of empty ones decide nothing; the first usable list, half a
  // second later, ends the wait at 5.5s.
  EXPECT_EQ(closed->at, 5500ms);
  EXPECT_TRUE(t.lines().empty());
}

// The fixture's process list is left as it is, and Steam counts as running in it. The result is
// then false, a value and not a problem, so a caller can carry on.
TEST(CloseSteam, SteamStillRunningAfterTheWaitIsNoFailure) {
  SteamTasksFixture t;
  t.create();
  auto closed = t.f.rt.start(close_steam(t.f.shared(), t.steam_dir(), core::Action::RestartSteam));
  t.settle();
  advance_settled(t, 31s);
  ASSERT_TRUE(closed->done());
  EXPECT_EQ(*closed->value, false);
  // The clock went on to 31s, so 30s is the wait's own limit and not the moment the test stopped.
  EXPECT_EQ(closed->at, 30s);
  EXPECT_TRUE(t.lines().empty());
}

TEST(CloseSteam, FailedOrLateShutDownFailsAtOnceWithoutWaiting) {
  {
    SteamTasksFixture t;
    t.create();
    t.f.os.programs->on_spawn =
        [](const test::Command&) -> std::expected<void, test::PlatformError> {
      return std::unexpected(test::PlatformError::other("access denied"));
    };
    auto closed =
        t.f.rt.start(close_steam(t.f.shared(), t.steam_dir(), core::Action::RedownloadMod));
    t.settle();
    ASSERT_TRUE(closed->done());
    EXPECT_EQ(*closed->value,
              std::unexpected(failed(core::Action::RedownloadMod, "access denied")));
    EXPECT_TRUE(t.f.logged("RedownloadMod failed: access denied"));
    // No time has passed: a failed command skips the wait for Steam to go.
    EXPECT_EQ(closed->at, 0s);
  }
  {
    SteamTasksFixture t;
    t.create();
    auto closed =
        t.f.rt.start(close_steam(t.f.shared(), t.steam_dir(), core::Action::RestartSteam));
    // Without settle() the shut-down job stays in the pool, so the time-out belongs to the command
    // and not to the wait after it.
    t.f.rt.drain();
    t.f.rt.advance(20s);
    ASSERT_TRUE(closed->done());
    EXPECT_EQ(*closed->value, std::unexpected(failed(core::Action::RestartSteam, "timed out")));
    EXPECT_TRUE(t.f.logged("RestartSteam failed: timed out"));
  }
}

TEST(MarkSteamPhase, WaitsForTheEvaluationAndChangesOnlyThePhase) {
  SteamTasksFixture t;
  auto& c = t.create();
  core::SteamSignInTracker before;
  // Fields other than the phase get values of their own, so that replacing the whole tracker would
  // show in the comparison at the end.
  before.steam_was_away = true;
  before.last = core::SettledSignIn::SignedOut;
  t.f.state([&](CoordinatorState& s) { steam_area(s).steam_sign_in = before; });
  // Holding the lock stands in for an evaluation in progress; the mark must not touch the phase
  // until it is released.
  auto held = c.steam_phase_lock.try_lock();
  ASSERT_TRUE(held);
  auto marked = t.start(mark_steam_phase(t.f.shared(), steam_phase_started));
  t.settle();
  EXPECT_FALSE(marked->done());
  EXPECT_EQ(phase(t), core::kSteamPhaseNone);
  held->unlock();
  t.settle();
  ASSERT_TRUE(marked->done());
  auto after = before;
  after.phase = core::kSteamPhaseStarted;
  t.f.state([&](const CoordinatorState& s) { EXPECT_EQ(steam_area(s).steam_sign_in, after); });
}

// How each step of a restart may go wrong, and what the restart leaves behind.
struct RestartRow {
  // The defaults describe a good restart, so a row names only what differs from it. The bools down
  // to steam_stays set the scene; the fields after them are what is expected.
  const char* name;
  bool steam_installed = true;
  bool mod_removal = false;
  bool shutdown_fails = false;
  bool start_fails = false;
  bool steam_stays = false;
  std::optional<core::Problem> result{};
  // The phase left at the end. It is noted before each command, so a failed shut-down leaves
  // Closed and a failed start leaves Started.
  std::uint8_t phase = core::kSteamPhaseStarted;
  bool started = true;  // "steam.exe" started again
};

TEST(RestartSteamNow, EachStepFailingAndAllGood) {
  const auto timed = [](const char* text) {
    return core::action_failed_from_str(core::Action::RestartSteam, text);
  };
  const std::vector<RestartRow> rows = {
      {.name = "all good"},
      {.name = "Steam stays past the wait", .steam_stays = true},
      {.name = "not installed",
       .steam_installed = false,
       .result = core::Problem::SteamNotFound{},
       .phase = core::kSteamPhaseNone,
       .started = false},
      {.name = "mod removal",
       .mod_removal = true,
       .result = timed("Steam is closed while a mod is removed"),
       .phase = core::kSteamPhaseNone,
       .started = false},
      {.name = "shut-down fails",
       .shutdown_fails = true,
       .result = timed("no shut-down"),
       .phase = core::kSteamPhaseClosed,
       .started = false},
      {.name = "start fails", .start_fails = true, .result = timed("no start"), .started = false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SteamTasksFixture t;
    if (!row.steam_installed) {
      std::filesystem::remove(t.steam_dir() / "steam.exe");
    }
    auto& c = t.create();
    // The warning names only mod 11 while 11 and 22 are waiting, so the check on the offered set
    // can tell whether it came from the readiness or from the old warning. Three attempts make a
    // reset of the back-off visible.
    t.f.state([&](CoordinatorState& s) {
      steam_area(s).mod_removal_active = row.mod_removal;
      evaluation_area(s).readiness = SteamTasksFixture::update_pending({"11", "22"});
      steam_area(s).steam_restart_watch.warned =
          core::RestartWarning{SteamTasksFixture::keys({"11"}), {}};
      mods_area(s).mods_backoff.server_id = "eu-1";
      mods_area(s).mods_backoff.attempts = 3;
    });
    if (!row.steam_stays) {
      t.running({"explorer.exe"});
    }
    // The two commands are told apart by their arguments: the shut-down has one, the plain start
    // has none.
    t.f.os.programs->on_spawn =
        [&](const test::Command& command) -> std::expected<void, test::PlatformError> {
      if (command.args.empty() && row.start_fails) {
        return std::unexpected(test::PlatformError::other("no start"));
      }
      if (!command.args.empty() && row.shutdown_fails) {
        return std::unexpected(test::PlatformError::other("no shut-down"));
      }
      return {};
    };
    auto restarted = t.f.rt.start(restart_steam_now(t.f.shared()));
    t.settle();
    // Longer than the 30s wait, so that the row in which Steam stays gets past it as well.
    advance_settled(t, 31s);
    ASSERT_TRUE(restarted->done());
    if (row.result) {
      EXPECT_EQ(*restarted->value, std::unexpected(*row.result));
    } else {
      EXPECT_TRUE(restarted->value->has_value());
    }
    EXPECT_EQ(phase(t), row.phase);
    const bool good = !row.result;
    // The log line and the wake-up come only with a full success; a row that fails at any step
    // must show neither.
    EXPECT_EQ(t.f.logged("restarted Steam"), good);
    EXPECT_EQ(c.wake.pending(), good);
    const auto spawned = t.spawned_args();
    // A start that fails was still attempted and is in the spawned list. That is why the "start
    // fails" row, with started = false, expects one "steam.exe" too.
    EXPECT_EQ(std::ranges::count(spawned, "steam.exe") == 1, row.started || row.start_fails);
    t.f.state([&](const CoordinatorState& s) {
      EXPECT_FALSE(steam_area(s).steam_restarting);
      // The offer is withdrawn and the waiting set remembered, whatever came after.
      EXPECT_FALSE(steam_area(s).steam_restart_watch.warned);
      EXPECT_EQ(steam_area(s).steam_restart_watch.offered,
                std::vector<core::ModKeyList>{SteamTasksFixture::keys({"11", "22"})});
      // The back-off starts over only once Steam was closed.
      const bool closed = row.steam_installed && !row.mod_removal && !row.shutdown_fails;
      // What counts is that the shut-down command succeeded: the row in which Steam outlasts the
      // wait also expects 0 attempts.
      EXPECT_EQ(mods_area(s).mods_backoff.attempts, closed ? 0u : 3u);
    });
    const auto& sent = t.f.snapshots();
    // Also keeps the index size() - 2 in range. The last two snapshots must show the flag on and
    // then off, in failing rows too, so the screen is never left showing a restart.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_TRUE(sent[sent.size() - 2].body.steam_restarting) << "the screen saw the restart";
    EXPECT_FALSE(sent.back().body.steam_restarting);
  }
}

}  // namespace
}  // namespace kovra::runtime
