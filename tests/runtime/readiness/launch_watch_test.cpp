/*
 * Checks how a launch is judged from successive process lists, and how the verdict is then logged
 * and its journal removed. The first half needs no runtime: Watch feeds one list a round, with a
 * time computed from the round's second, into the step function and settles the launch as soon as
 * the step reports something. The second half runs the finishing coroutine on the fake runtime,
 * where the order of log lines and the fate of the journal file can be seen. The two halves meet
 * in the step's line and journal stamp.
 */
#include "runtime/readiness/launch_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/runtime/readiness/readiness_support.h"
#include "tests/support/coordinator_fixture.h"

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::Problem;
using ListedNames = std::optional<std::vector<std::string>>;

const ListedNames kGame = std::vector<std::string>{"steam.exe", "DayZ_x64.exe"};
const ListedNames kBattleye = std::vector<std::string>{"steam.exe", "DayZ_BE.exe"};
const ListedNames kNothing = std::vector<std::string>{"steam.exe"};
// A failed listing, which is not the same as kNothing: it says nothing about the game, whereas a
// list without the game is evidence that it is gone.
const ListedNames kNoList = std::nullopt;
// Launches start here and rounds are offsets from it. The step is handed its time, so these tests
// wait for no clock.
const auto kT0 = async::Clock::time_point(1000h);

// The watch as the rounds drive it: one step a round, the game's flag set from the round's list
// first, the settled launch finished right after.
class Watch {
 public:
  // Stored straight into the state, as if the launch had just been made or read back.
  explicit Watch(PendingLaunch launch) { state.game.pending_launch = std::move(launch); }

  // A round at `secs` seconds after the launch.
  LaunchWatchStep round(int secs, const ListedNames& processes) {
    // A failed listing leaves the flag at its last known value; clearing it would turn a missing
    // answer into a game that has ended.
    if (processes) {
      state.game.game_running = std::ranges::find(*processes, "DayZ_x64.exe") != processes->end();
    }
    auto step = step_launch_watch(state, config, processes, t0 + std::chrono::seconds(secs));
    // Settling at once keeps later rounds from judging the same launch again. A reappearance
    // counts here as well, although it gives no line.
    if (step.line || step.reappeared) {
      settle_pending_launch(state);
    }
    if (step.line) {
      // Keyed by the second, so a comparison of the map checks when a verdict came as well as its
      // wording.
      lines[secs] = *step.line;
    }
    return step;
  }
  // Rounds every second from `from` to `to` with the same list.
  void rounds(int from, int to, const ListedNames& processes) {
    // Both ends are included: rounds(0, 9, ...) makes ten rounds.
    for (int s = from; s <= to; ++s) {
      (void)round(s, processes);
    }
  }

  CoordinatorConfig config = default_durations();
  async::Clock::time_point t0 = kT0;
  CoordinatorState state;
  std::map<int, std::string> lines;  // by the second they were given
};

// The start is kept twice: the clock time measures durations, while the Unix time is the stamp
// that identifies the journal and comes back in the step.
PendingLaunch launched(async::Clock::time_point at) {
  PendingLaunch launch;
  launch.server_id = "eu-1";
  launch.started = at;
  launch.started_unix = 1'767'225'600;
  return launch;
}

// For a launch taken over from an earlier session the first sight is counted from the launch
// itself, since the game may have been running unseen. Seen first at second 100, it therefore has
// its minute already and counts as started at once.
PendingLaunch restored(async::Clock::time_point at) {
  auto launch = launched(at);
  launch.first_sight_from_launch = true;
  launch.restored = true;
  return launch;
}

TEST(LaunchWatch, AGameSeenForAMinuteHasStartedAndItsJournalGoes) {
  Watch w(launched(kT0));
  w.rounds(0, 9, kBattleye);
  // First seen at second 10, so second 69 makes 59 s and gives nothing yet. Second 70 completes
  // the minute.
  w.rounds(10, 69, kGame);
  EXPECT_TRUE(w.lines.empty());
  const auto step = w.round(70, kGame);
  EXPECT_EQ(step.line, "game started");
  EXPECT_EQ(step.journal_stamp, 1'767'225'600u);
  EXPECT_FALSE(w.state.game.pending_launch);
  EXPECT_EQ(w.state.game.launch_problem, std::nullopt);
}

// Each case gives exactly one verdict at one exact second. With lists at hand an unseen game fails
// at 45 s, or at 180 s while the anti-cheat starter is still listed; with no lists the wait lasts
// until 240 s. A restored launch never seen, or a game lost from view for want of lists, ends as
// unknown and stores no problem.
TEST(LaunchWatch, Verdicts) {
  struct Case {
    const char* name;
    bool restored;
    // Seconds between two spans are simply not visited. The game seen at 10 and missing first at
    // 33 has therefore been up for 23 s, counted to the round that noticed.
    std::vector<std::tuple<int, int, ListedNames>> rounds;  // from, to, list
    int at;                                                 // the second of the only line
    std::string line;
    std::optional<Problem> problem;
  };
  const std::vector<Case> cases{
      {"nothing ever listed",
       false,
       {{0, 60, kNothing}},
       45,
       "launch failed: LaunchTimedOut",
       Problem{Problem::LaunchTimedOut{}}},
      {"the anti-cheat starter stays",
       false,
       {{0, 200, kBattleye}},
       180,
       "launch failed: BattleyeFailed",
       Problem{Problem::BattleyeFailed{}}},
      {"the anti-cheat starter came and went",
       false,
       {{0, 5, kBattleye}, {6, 60, kNothing}},
       45,
       "launch failed: BattleyeFailed",
       Problem{Problem::BattleyeFailed{}}},
      {"seen twice 20 s apart, then gone",
       false,
       {{0, 9, kNothing}, {10, 10, kGame}, {11, 29, kNoList}, {30, 30, kGame}, {33, 40, kNothing}},
       33,
       "launch failed: GameExitedEarly { after_secs: 23 }",
       Problem{Problem::GameExitedEarly{23}}},
      {"seen a minute apart through rounds without lists",
       false,
       {{0, 4, kNoList}, {5, 5, kGame}, {6, 64, kNoList}, {65, 65, kGame}},
       65,
       "game started",
       std::nullopt},
      {"every listing fails",
       false,
       {{0, 300, kNoList}},
       240,
       "launch failed: LaunchTimedOut",
       Problem{Problem::LaunchTimedOut{}}},
      {"seen once, then no lists",
       false,
       {{0, 9, kNoList}, {10, 10, kGame}, {11, 300, kNoList}},
       240,
       "launch outcome unknown: the game was not seen through",
       std::nullopt},
      {"restored while the game runs",
       true,
       {{100, 110, kGame}},
       100,
       "game started",
       std::nullopt},
      {"restored and never seen",
       true,
       {{0, 100, kNothing}},
       45,
       "launch outcome unknown: the game was not seen through",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watch w(launched(kT0));
    if (c.restored) {
      // Replaces the launch given to the constructor before any round has run, with the same start
      // time.
      w.state.game.pending_launch = restored(w.t0);
    }
    for (const auto& [from, to, names] : c.rounds) {
      w.rounds(from, to, names);
    }
    // The whole map is compared, so a second verdict from the rounds that follow the settling
    // would fail the case too.
    EXPECT_EQ(w.lines, (std::map<int, std::string>{{c.at, c.line}}));
    EXPECT_EQ(w.state.game.launch_problem, c.problem);
    EXPECT_FALSE(w.state.game.pending_launch);
  }
}

TEST(LaunchWatch, ASettledLaunchIsLeftAloneUntilItIsFinished) {
  Watch w(launched(kT0));
  // An outcome is already recorded, so the round at 50 s, past the 45 s limit, must neither judge
  // again nor drop the launch.
  w.state.game.pending_launch->outcome = LaunchEndedClean{};
  EXPECT_EQ(w.round(50, kNothing), LaunchWatchStep{});
  EXPECT_TRUE(w.state.game.pending_launch);
}

TEST(LaunchWatch, TheGameAfterAReportedFailureWithdrawsItAndIsWatchedWithoutJournal) {
  Watch w(launched(kT0));
  // The last round is the one at which the timeout falls due, so the failure is already shown when
  // the game turns up.
  w.rounds(0, 45, kNothing);
  ASSERT_EQ(w.state.game.launch_problem, Problem{Problem::LaunchTimedOut{}});
  // Without a list nothing is known yet.
  EXPECT_FALSE(w.round(50, kNoList).reappeared);

  // The failure was wrong after all: it is withdrawn and a new pending launch takes over, without
  // a line. It has no journal, because the first launch's verdict has already dealt with that.
  const auto step = w.round(60, kGame);
  EXPECT_TRUE(step.reappeared);
  EXPECT_EQ(step.line, std::nullopt);
  EXPECT_EQ(w.state.game.launch_problem, std::nullopt);
  ASSERT_TRUE(w.state.game.pending_launch);
  EXPECT_FALSE(w.state.game.pending_launch->journaled);

  w.rounds(61, 79, kGame);
  const auto gone = w.round(80, kNothing);
  // The 20 s run from the sight at second 60 to the round at 80, not from the original launch.
  // Having no journal, the verdict carries no stamp, so nothing will be removed.
  EXPECT_EQ(gone.line, "launch failed: GameExitedEarly { after_secs: 20 }");
  EXPECT_EQ(gone.journal_stamp, std::nullopt);
  EXPECT_EQ(w.state.game.launch_problem, Problem{Problem::GameExitedEarly{20}});
}

// The game seen while a launch is watched belongs to that launch, whatever failure is still shown:
// the watched launch is not replaced by one without a journal.
TEST(LaunchWatch, AFailureStillShownLeavesTheWatchedLaunchAndItsJournal) {
  Watch w(launched(kT0));
  // An old failure and a live launch together are the case in which a sight of the game could be
  // mistaken for a reappearance.
  w.state.game.launch_problem = Problem{Problem::GameCrashed{std::nullopt}};
  const auto seen = w.round(10, kGame);
  EXPECT_FALSE(seen.reappeared);
  ASSERT_TRUE(w.state.game.pending_launch);
  EXPECT_TRUE(w.state.game.pending_launch->journaled);
  EXPECT_EQ(w.state.game.pending_launch->first_seen, kT0 + 10s);

  w.rounds(11, 69, kGame);
  const auto started = w.round(70, kGame);
  EXPECT_EQ(started.line, "game started");
  EXPECT_EQ(started.journal_stamp, 1'767'225'600u);
  // The old failure goes only now that the game has started.
  EXPECT_EQ(w.state.game.launch_problem, std::nullopt);
}

TEST(LaunchWatch, OnlyFailuresAreWithdrawn) {
  for (const auto& problem :
       {Problem{Problem::LaunchTimedOut{}}, Problem{Problem::BattleyeFailed{}},
        Problem{Problem::GameExitedEarly{3}}, Problem{Problem::GameCrashed{std::nullopt}},
        Problem{Problem::AntivirusBlocked{}}}) {
    EXPECT_TRUE(reports_failed_launch(problem));
  }
  EXPECT_FALSE(reports_failed_launch(Problem{Problem::AlreadyLaunching{}}));
  EXPECT_FALSE(reports_failed_launch(Problem{Problem::Running{}}));

  CoordinatorState state;
  // Set by hand, as this test calls the step without the Watch helper. The game is running and a
  // problem is stored, so only the kind of problem keeps it from counting as a reappearance.
  state.game.game_running = true;
  state.game.launch_problem = Problem{Problem::AlreadyLaunching{}};
  const auto step = step_launch_watch(state, default_durations(), kGame, {});
  EXPECT_FALSE(step.reappeared);
  EXPECT_FALSE(state.game.pending_launch);
}

class JournalRemoval : public ::testing::Test {
 protected:
  test::CoordinatorFixture f;
  void SetUp() override {
    f.create();
    (void)f.new_log_lines();
  }

  // Runs the finishing coroutine to its end, blocking file work included. The step is moved into
  // the coroutine's own parameters, so it outlives this call's argument. A failed assertion here
  // leaves only this helper, not the calling test.
  void finish(LaunchWatchStep step) {
    auto done =
        f.rt.start([](std::shared_ptr<Coordinator> c, LaunchWatchStep s) -> asio::awaitable<bool> {
          co_await finish_launch_watch_step(std::move(c), std::move(s));
          co_return true;
        }(f.shared(), std::move(step)));
    test::settle(f);
    ASSERT_TRUE(done->done());
  }
};

TEST_F(JournalRemoval, TheSettledLaunchsJournalGoesUnlessItRecordsAnotherLaunch) {
  f.write("state/launch.json", R"({"server_id": "eu-1", "started_unix": 7})");
  // Stamp 8 does not match the 7 in the file, which means that the journal belongs to another
  // launch and must stay. The line is logged all the same.
  finish({.line = "game started", .journal_stamp = 8});
  EXPECT_TRUE(f.exists("state/launch.json"));
  finish({.line = "game started", .journal_stamp = 7});
  EXPECT_FALSE(f.exists("state/launch.json"));
  EXPECT_EQ(f.new_log_lines(), (std::vector<std::string>{"game started", "game started"}));
}

TEST_F(JournalRemoval, AFailedRemovalIsLoggedAndTheLineStillComesFirst) {
  f.make_unreadable("state/launch.json");
  (void)f.new_log_lines();
  finish({.line = "launch failed: LaunchTimedOut", .journal_stamp = 7});
  // The log was emptied after the file was made unreadable, so these are the lines of the
  // finishing step alone and their order can be checked.
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "launch failed: LaunchTimedOut");
  EXPECT_TRUE(lines[1].starts_with("launch journal not written: ")) << lines[1];
}

TEST_F(JournalRemoval, ARemovalThatNeverRunsIsTimedOut) {
  (void)f.new_log_lines();
  auto done = f.rt.start([](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
    LaunchWatchStep step{.line = "game started", .journal_stamp = 7};
    co_await finish_launch_watch_step(std::move(c), std::move(step));
    co_return true;
  }(f.shared()));
  // Drained and not settled: settle would run the blocking removal, while drain leaves it held.
  // Eleven seconds then pass its time limit, and the coroutine must end by itself with the verdict
  // logged before the timeout.
  f.rt.drain();
  f.rt.advance(11s);
  ASSERT_TRUE(done->done());
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{"game started", "launch journal not written: timed out"}));
}

}  // namespace
}  // namespace kovra::runtime
