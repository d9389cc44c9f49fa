/*
 * Drives the watch that decides after a game run whether the game crashed, using a fake clock, a
 * fake event log and real dump files in a temporary folder. A test lays out the evidence first,
 * describes the finished run with ended_run, starts the coroutine with watch and then moves time
 * on with run_for. The verdict is read from two places, the log lines beginning "game crashed" and
 * the launch problem in the game state, and the two can differ. Run number 1 in ended_run matches
 * the counter that SetUp stores; a verdict is stored only while they agree.
 */
#include "runtime/readiness/crash_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <fmt/format.h>

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/readiness/readiness_support.h"
#include "tests/support/coordinator_fixture.h"

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using core::Problem;
using test::an_install;

// An "Application Error" record of the game as the event log renders it.
platform::EventStep app_error(std::string_view module, std::optional<std::string_view> code,
                              std::uint32_t pid) {
  std::string data = "<Data Name='AppName'>DayZ_x64.exe</Data><Data Name='ModuleName'>" +
                     std::string(module) + "</Data>";
  // Without a code the element is left out altogether, not written empty.
  if (code) {
    data += "<Data Name='ExceptionCode'>" + std::string(*code) + "</Data>";
  }
  // The id goes in as prefixed hexadecimal, so 4242 becomes 0x1092, while the tests pass run ids
  // as plain numbers. The two match only if the reader parses the prefix.
  data += fmt::format("<Data Name='ProcessId'>{:#x}</Data>", pid);
  return {platform::EventStep::Record{
      "<Event><System><Provider Name='Application Error'/><EventID>1000</EventID></System>"
      "<EventData>" +
      data + "</EventData></Event>"}};
}

// Each absent part has its own wording: "none" for a dump or record, "?" for a record's code,
// "None" for the cause. Codes are padded to eight hex digits, so 0x1A prints as 0x0000001a.
TEST(CrashLine, NamesTheDumpTheRecordAndTheCause) {
  const core::CrashRecord driver{"dayz_x64.exe", "nvwgf2umx.dll", 0xC0000005, 7};
  const core::CrashRecord no_code{"dayz_x64.exe", "dayz_x64.exe", std::nullopt, 7};
  const core::CrashRecord small{"dayz_x64.exe", "x.dll", 0x1A, 7};
  EXPECT_EQ(crash_line("crash_1.mdmp", std::nullopt, std::nullopt),
            "game crashed: dump crash_1.mdmp, Windows record none, cause None");
  EXPECT_EQ(crash_line(std::nullopt, driver, core::CrashCause::GraphicsDriver),
            "game crashed: dump none, Windows record nvwgf2umx.dll code 0xc0000005, cause "
            "Some(GraphicsDriver)");
  EXPECT_EQ(crash_line(std::nullopt, no_code, std::nullopt),
            "game crashed: dump none, Windows record dayz_x64.exe code ?, cause None");
  EXPECT_EQ(crash_line("a.mdmp", small, core::CrashCause::OutOfMemory),
            "game crashed: dump a.mdmp, Windows record x.dll code 0x0000001a, cause "
            "Some(OutOfMemory)");
}

class CrashWatch : public ::testing::Test {
 protected:
  // Owns the temporary folder, the fake system and the runtime whose clock moves only when a test
  // advances it.
  test::CoordinatorFixture f;

  void SetUp() override {
    // Points the local application data into the temporary folder, so the dumps written by
    // add_dump are the ones the watch finds.
    f.os.machine->env["LOCALAPPDATA"] = local().string();
    fs::create_directories(folder());
    f.create();
    f.state([](CoordinatorState& s) {
      // Dumps are listed only while an install is known, so without this line no test here would
      // find one.
      evaluation_area(s).game_install = an_install();
      game_area(s).game_run_counter = 1;
    });
  }

  // Inside the temporary folder, which goes with the test: the Windows form joins the game's folder
  // with a backslash, a letter of the name here, so that it stands beside "local".
  [[nodiscard]] fs::path local() const { return f.dir / "local"; }
  [[nodiscard]] fs::path folder() const { return local().string() + "\\DayZ"; }
  void add_dump(const std::string& name) const { std::ofstream(folder() / name) << "dump"; }

  // Runs what is ready, blocking jobs included, until nothing moves.
  void settle() { test::settle(f); }
  // Time moves in steps of one second with a settle after each, so a timer set by work that has
  // just woken is still reached within the same span. One big jump would leave such follow-up
  // timers unexpired. The first settle lets the coroutine reach its first wait before the clock
  // moves.
  void run_for(std::chrono::seconds span) {
    settle();
    for (auto i = 0s; i < span; i += 1s) {
      f.rt.advance(1s);
      settle();
    }
  }

  // The coordinator and the run are parameters of the lambda, not captures: the lambda object dies
  // at the end of the statement, while parameters are kept in the coroutine's frame. The value
  // true only gives Finished something to hold, as the watch itself returns nothing.
  std::shared_ptr<test::Finished<bool>> watch(GameRun run) {
    return f.rt.start([](std::shared_ptr<Coordinator> c, GameRun r) -> asio::awaitable<bool> {
      co_await watch_game_crash(std::move(c), std::move(r));
      co_return true;
    }(f.shared(), std::move(run)));
  }

  [[nodiscard]] std::vector<std::string> crash_lines() const {
    std::vector<std::string> out;
    for (auto& line : f.log_lines()) {
      if (line.starts_with("game crashed")) {
        out.push_back(line);
      }
    }
    return out;
  }
  [[nodiscard]] std::optional<Problem> problem() const {
    return f.state([](const CoordinatorState& s) { return game_area(s).launch_problem; });
  }
  // Counts queries that failed as well as those that were answered, which lets a test tell how
  // many looks were taken.
  [[nodiscard]] std::size_t event_queries() const { return f.os.event_log->queries().size(); }
};

// Null and empty differ for both arguments. An empty dump list means that nothing was there
// before, so whatever lies in the folder now is new; null process ids mean that the event log
// cannot be matched to this run.
GameRun ended_run(std::optional<std::vector<std::string>> dumps,
                  std::optional<std::vector<std::uint32_t>> pids) {
  GameRun run{.run = 1, .started_unix = test::CoordinatorFixture::kStartUnix};
  run.dumps_before = std::move(dumps);
  run.process_ids = std::move(pids);
  return run;
}

TEST_F(CrashWatch, ANewDumpWithoutARecordIsACrashWithoutCause) {
  add_dump("old.mdmp");
  add_dump("crash_2.mdmp");
  auto done = watch(ended_run(std::vector<std::string>{"old.mdmp"}, std::nullopt));
  // Thirty seconds cover both looks. With a dump but no record the watch does not stop at the
  // first one.
  run_for(30s);
  ASSERT_TRUE(done->done());
  EXPECT_EQ(crash_lines(),
            (std::vector<std::string>{
                "game crashed: dump crash_2.mdmp, Windows record none, cause None"}));
  EXPECT_EQ(problem(), Problem{Problem::GameCrashed{std::nullopt}});
  EXPECT_EQ(event_queries(), 0u);  // no process ids: the event log is not asked
  // The stored problem must also have been published, so the last snapshot is compared with the
  // state.
  EXPECT_EQ(f.last_snapshot().body.launch_problem, problem());
}

TEST_F(CrashWatch, ADumpThatWasThereBeforeIsNeverReported) {
  add_dump("old.mdmp");
  auto done = watch(ended_run(std::vector<std::string>{"old.mdmp"}, std::nullopt));
  // Well past the second look, so the missing line means that the watch found nothing, not that it
  // is still waiting.
  run_for(60s);
  ASSERT_TRUE(done->done());
  EXPECT_TRUE(crash_lines().empty());
  EXPECT_EQ(problem(), std::nullopt);
}

TEST_F(CrashWatch, DumpAndRecordAtTheFirstLookEndTheLooking) {
  add_dump("crash.mdmp");
  f.os.event_log->channels["Application"] = {app_error("nvwgf2umx.dll", "c0000005", 4242)};
  auto done = watch(ended_run(std::vector<std::string>{}, std::vector<std::uint32_t>{4242}));
  // Six seconds reach the first look but not the second. Being done by now, after a single query,
  // shows that a dump and a record together leave nothing to wait for.
  run_for(6s);
  ASSERT_TRUE(done->done());
  EXPECT_EQ(event_queries(), 1u);
  EXPECT_EQ(crash_lines(), (std::vector<std::string>{
                               "game crashed: dump crash.mdmp, Windows record nvwgf2umx.dll code "
                               "0xc0000005, cause Some(GraphicsDriver)"}));
  EXPECT_EQ(problem(), Problem{Problem::GameCrashed{core::CrashCause::GraphicsDriver}});
}

TEST_F(CrashWatch, ARecordOfAnotherProcessDoesNotCount) {
  // The code would count as a cause if the process matched, but 9 is not among the run's ids. With
  // no evidence accepted, the watch takes its second look too, hence two queries.
  f.os.event_log->channels["Application"] = {app_error("x.dll", "c0000017", 9)};
  auto done = watch(ended_run(std::vector<std::string>{}, std::vector<std::uint32_t>{4242}));
  run_for(60s);
  ASSERT_TRUE(done->done());
  EXPECT_EQ(event_queries(), 2u);
  EXPECT_TRUE(crash_lines().empty());
}

// The event query of the second look failing must not lose the record the first look found.
TEST_F(CrashWatch, ARecordFoundFirstSurvivesAFailedSecondQuery) {
  f.os.event_log->channels["Application"] = {app_error("game.dll", "c000012d", 4242)};
  auto done = watch(ended_run(std::vector<std::string>{}, std::vector<std::uint32_t>{4242}));
  run_for(6s);
  EXPECT_EQ(event_queries(), 1u);
  // With the channel gone the second query fails instead of returning an empty answer. It is still
  // counted, so the total below is two.
  f.os.event_log->channels.erase("Application");
  run_for(30s);
  ASSERT_TRUE(done->done());
  EXPECT_EQ(event_queries(), 2u);
  EXPECT_EQ(crash_lines(), (std::vector<std::string>{
                               "game crashed: dump none, Windows record game.dll code 0xc000012d, "
                               "cause Some(OutOfMemory)"}));
  EXPECT_EQ(problem(), Problem{Problem::GameCrashed{core::CrashCause::OutOfMemory}});
}

// A crash fills an empty slot and replaces an early exit, which is the vaguer account of the same
// ending. A timeout or an antivirus block stays as it is.
TEST_F(CrashWatch, TheProblemItReplaces) {
  struct Case {
    const char* name;
    std::optional<Problem> before;
    std::optional<Problem> after;
  };
  const Problem crashed{Problem::GameCrashed{std::nullopt}};
  const std::vector<Case> cases{
      {"none", std::nullopt, crashed},
      {"exited early", Problem{Problem::GameExitedEarly{20}}, crashed},
      {"timed out stays", Problem{Problem::LaunchTimedOut{}}, Problem{Problem::LaunchTimedOut{}}},
      {"antivirus stays", Problem{Problem::AntivirusBlocked{}},
       Problem{Problem::AntivirusBlocked{}}},
  };
  // One file serves all cases, because each run is given an empty list of earlier dumps and so
  // sees it as new.
  add_dump("crash.mdmp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before each watch starts, so a verdict left by the previous case cannot leak into the
    // next.
    f.state([&](CoordinatorState& s) { game_area(s).launch_problem = c.before; });
    auto done = watch(ended_run(std::vector<std::string>{}, std::nullopt));
    run_for(30s);
    ASSERT_TRUE(done->done());
    EXPECT_EQ(problem(), c.after);
  }
}

TEST_F(CrashWatch, WaitsForTheLaunchToSettleAndGivesUpOnANewRun) {
  add_dump("crash.mdmp");
  f.state([](CoordinatorState& s) { game_area(s).pending_launch.emplace(); });
  auto done = watch(ended_run(std::vector<std::string>{}, std::nullopt));
  // Both looks are over by now and the dump has been found, yet the verdict is held back while the
  // launch is pending. Storing it at once would let the launch watch's own verdict land on top of
  // it.
  run_for(40s);
  EXPECT_FALSE(done->done());
  EXPECT_EQ(problem(), std::nullopt);
  // The launch watch settles it with an early exit: the crash takes its place.
  f.state([](CoordinatorState& s) {
    // The launch is cleared and its early exit stored in one state call, so the watch cannot see
    // the first without the second.
    game_area(s).pending_launch.reset();
    game_area(s).launch_problem = Problem{Problem::GameExitedEarly{12}};
  });
  // The pending launch is checked again every two seconds, so this span holds the next check.
  run_for(2s);
  ASSERT_TRUE(done->done());
  EXPECT_EQ(problem(), Problem{Problem::GameCrashed{std::nullopt}});

  // A new run has begun before the launch settled: nothing is stored.
  f.state([](CoordinatorState& s) {
    game_area(s).launch_problem.reset();
    game_area(s).pending_launch.emplace();
  });
  auto again = watch(ended_run(std::vector<std::string>{}, std::nullopt));
  run_for(30s);
  f.state([](CoordinatorState& s) {
    game_area(s).pending_launch.reset();
    // The counter moves on in the same state call that clears the launch. At its next check the
    // watch finds the launch settled but its own run 1 replaced by run 2, and drops the verdict.
    game_area(s).game_run_counter = 2;
  });
  run_for(2s);
  ASSERT_TRUE(again->done());
  EXPECT_EQ(problem(), std::nullopt);
}

TEST_F(CrashWatch, AfterThirtyLooksWithTheLaunchPendingTheCrashStaysInTheLogOnly) {
  add_dump("crash.mdmp");
  f.state([](CoordinatorState& s) { game_area(s).pending_launch.emplace(); });
  auto done = watch(ended_run(std::vector<std::string>{}, std::nullopt));
  // The looks for evidence end at 25 s. Thirty checks two seconds apart have 29 gaps between them,
  // which is 58 s, and one more second passes the last: 84 s in all.
  run_for(25s + 29 * 2s + 1s);
  ASSERT_TRUE(done->done());
  EXPECT_EQ(crash_lines().size(), 1u);
  EXPECT_EQ(problem(), std::nullopt);
}

TEST_F(CrashWatch, TheCancelSignalEndsTheWatchSilently) {
  add_dump("crash.mdmp");
  auto done = watch(ended_run(std::vector<std::string>{}, std::nullopt));
  // The watch is still waiting for its first look here. Left alone it would report this dump, as
  // the earlier tests show.
  run_for(2s);
  f.coordinator().cancel.raise();
  run_for(30s);
  ASSERT_TRUE(done->done());
  EXPECT_TRUE(crash_lines().empty());
  EXPECT_EQ(problem(), std::nullopt);
}

TEST_F(CrashWatch, DumpsAreListedOnlyWithAKnownGameInstall) {
  add_dump("a.mdmp");
  auto listed = f.rt.start(list_game_dumps(f.shared()));
  settle();
  ASSERT_TRUE(listed->done());
  // Two optionals are nested: the outer says that the coroutine finished with a value, the inner
  // whether a list could be made. An unknown install gives null and not an empty list, which would
  // make every later dump look new.
  ASSERT_TRUE(*listed->value);
  EXPECT_EQ((*listed->value)->size(), 1u);

  f.state([](CoordinatorState& s) { evaluation_area(s).game_install.reset(); });
  auto none = f.rt.start(list_game_dumps(f.shared()));
  settle();
  ASSERT_TRUE(none->done());
  EXPECT_EQ(*none->value, std::nullopt);
}

TEST_F(CrashWatch, TheStartOfARunIsNotedOnlyIntoThatRun) {
  add_dump("before.mdmp");
  // Only the game's process may end up in the run; the Steam entry shows that the names are
  // filtered.
  f.os.processes->processes =
      std::vector<platform::ProcessEntry>{{4242, "DayZ_x64.exe"}, {7, "steam.exe"}};
  f.state(
      [](CoordinatorState& s) { game_area(s).game_run = GameRun{.run = 1, .started_unix = 5}; });
  // The second argument is the run the note is meant for. It is compared with the run in the
  // state, because the listing takes time and another run may have begun meanwhile.
  auto noted = f.rt.start([](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
    co_await note_game_dumps(std::move(c), 1);
    co_return true;
  }(f.shared()));
  settle();
  ASSERT_TRUE(noted->done());
  auto run = f.state([](const CoordinatorState& s) { return game_area(s).game_run; });
  ASSERT_TRUE(run);
  EXPECT_EQ(run->dumps_before, (std::vector<std::string>{"before.mdmp"}));
  EXPECT_EQ(run->process_ids, (std::vector<std::uint32_t>{4242}));

  // A run that has been replaced keeps what it has; no game process gives no ids.
  f.os.processes->processes = std::vector<platform::ProcessEntry>{};
  f.state(
      [](CoordinatorState& s) { game_area(s).game_run = GameRun{.run = 2, .started_unix = 9}; });
  auto late = f.rt.start([](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
    co_await note_game_dumps(std::move(c), 1);
    co_return true;
  }(f.shared()));
  settle();
  ASSERT_TRUE(late->done());
  // Comparing the whole run shows that both the dump list and the ids are still null, although
  // before.mdmp lies in the folder.
  EXPECT_EQ(f.state([](const CoordinatorState& s) { return game_area(s).game_run; }),
            (GameRun{.run = 2, .started_unix = 9}));
}

}  // namespace
}  // namespace kovra::runtime
