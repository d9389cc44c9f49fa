/*
 * Runs readiness rounds against a faked system and checks what they leave behind: the state of the
 * game's run, the kept readiness record, the wake signals, the log and the last snapshot. A test
 * sets the process list first, starts the round as a coroutine on the fixture's runtime, lets the
 * queued work finish and only then reads the coordinator's state. State carries over from one
 * round to the next within a test, so the order of the rounds is part of what is checked. The
 * record for having no server is tested by calling its function directly. The restart offer uses
 * the fuller fixture with a game server on the loopback, because its evaluation has to get as far
 * as comparing mods.
 */
#include "runtime/readiness/readiness_round.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/status_records.h"
#include "runtime/coordinator/state/steam_state.h"
#include "tests/runtime/readiness/readiness_fixture.h"
#include "tests/runtime/readiness/readiness_support.h"
#include "tests/support/coordinator_fixture.h"

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::Problem;
using core::ReadinessState;
namespace fs = std::filesystem;

using test::an_install;

using Entries = std::optional<std::vector<platform::ProcessEntry>>;
// No list at all, which differs from a list without the game: the former leaves the running state
// as it was, the latter ends the run.
const Entries kNoEntries = std::nullopt;
// Spelled with a capital here and in lower case in the next list; both have to count as Steam
// running, so the match must ignore case.
const Entries kSteam = std::vector<platform::ProcessEntry>{{10, "Steam.exe"}};
const Entries kSteamAndGame =
    std::vector<platform::ProcessEntry>{{10, "steam.exe"}, {4242, "DayZ_x64.exe"}};
const Entries kGameOnly = std::vector<platform::ProcessEntry>{{4242, "DayZ_x64.exe"}};

// Without an error the notice becomes NoServers, and a list's own error passes through unchanged.
// An unknown schema (9 here) is the exception: a newer launcher could read it, so the state asks
// for an update instead of reporting a configuration error.
TEST(NoServerRecord, TheListsProblemOrNoServersOrALauncherUpdate) {
  using core::ConfigError;
  using core::DocumentError;
  struct Case {
    const char* name;
    std::optional<ConfigError> error;
    ReadinessState state;
    Problem notice;
  };
  const ConfigError bad_key{ConfigError::CatalogRejected{DocumentError{DocumentError::BadKey{}}}};
  const std::vector<Case> cases{
      {"no problem", std::nullopt, ReadinessState::ConfigError,
       Problem{Problem::Config{ConfigError{ConfigError::NoServers{}}}}},
      {"the list's own problem", bad_key, ReadinessState::ConfigError,
       Problem{Problem::Config{bad_key}}},
      {"a catalog in a newer format",
       ConfigError{ConfigError::CatalogRejected{DocumentError{DocumentError::UnknownSchema{9}}}},
       ReadinessState::LauncherUpdateRequired, Problem{Problem::LauncherUpdateRequired{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = no_server_record(c.error);
    EXPECT_EQ(record.server_id, "");
    EXPECT_EQ(record.state, c.state);
    EXPECT_EQ(record.notice, c.notice);
    EXPECT_TRUE(record.mods.empty());
  }
}

class Round : public ::testing::Test {
 protected:
  test::CoordinatorFixture f;

  void SetUp() override {
    // Two servers, so that a test can move the selection away from the first one, which is
    // evaluated when none is selected.
    f.write("servers.json",
            R"({"servers": [{"id": "eu-1", "name": "EU 1", "host": "127.0.0.1", "port": 2302},
                            {"id": "eu-2", "name": "EU 2", "host": "127.0.0.2", "port": 2302}]})");
    f.os.machine->env["LOCALAPPDATA"] = local().string();
    // The folder has to exist before a test writes a dump into it, since opening a file stream
    // does not create folders.
    fs::create_directories(dumps());
    f.create();
    // Clears any wake raised while the coordinator was created, so that a test sees only those of
    // its own rounds.
    consume_wakes();
  }

  // Inside the temporary folder, which goes with the test: the Windows form joins the game's folder
  // with a backslash, a letter of the name here, so that it stands beside "local".
  [[nodiscard]] fs::path local() const { return f.dir / "local"; }
  [[nodiscard]] fs::path dumps() const { return local().string() + "\\DayZ"; }

  void settle() { test::settle(f); }

  // One round with this process list, to its end.
  void round(const Entries& processes) {
    f.os.processes->processes = processes;
    // The coordinator is passed as a parameter and not captured: a coroutine keeps its parameters
    // in its frame, while captures would die with the temporary lambda at the end of this
    // statement.
    auto done = f.rt.start([](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
      co_await run_readiness_round(std::move(c));
      co_return true;
    }(f.shared()));
    settle();
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(done->done());
  }

  struct Wakes {
    bool played = false;
    bool news = false;
    bool weather = false;
    bool operator==(const Wakes&) const = default;
  };
  // Reading a signal also takes it, so each call reports what was raised since the previous one.
  Wakes consume_wakes() {
    auto& c = f.coordinator();
    return {.played = c.wake_played.try_consume(),
            .news = c.wake_news.try_consume(),
            .weather = c.wake_weather.try_consume()};
  }

  // Returns a copy, which stays as it was when later rounds replace the record; empty until a
  // round has kept one.
  [[nodiscard]] std::optional<core::Readiness> readiness() const {
    return f.state([](const CoordinatorState& s) { return evaluation_area(s).readiness; });
  }
};

// The rows are successive rounds on one coordinator, so each expects what the rows before it left.
// The counter rises only when a run opens: it goes to 1 when the game appears, stays 1 through
// missing lists and after the game has gone, and becomes 2 with the next run.
TEST_F(Round, GameRunsFromItsFirstListingToTheFirstListWithoutIt) {
  struct Row {
    const char* name;
    Entries processes;
    bool running;
    std::uint64_t counter;
    std::optional<std::uint64_t> run;
    bool steam;
    // Turns true with the first real list and stays true when a later round has none.
    bool seen;
    // Expected on the first real list without the game and again when the game has gone, but not
    // while it runs.
    bool played_woken;
  };
  const std::vector<Row> rows{
      {"no list yet", kNoEntries, false, 0, std::nullopt, false, false, false},
      {"the first list", kSteam, false, 0, std::nullopt, true, true, true},
      {"the game appears", kSteamAndGame, true, 1, 1, true, true, false},
      {"still there", kSteamAndGame, true, 1, 1, true, true, false},
      {"no list", kNoEntries, true, 1, 1, true, true, false},
      {"no list again", kNoEntries, true, 1, 1, true, true, false},
      {"Steam gone, the game stays", kGameOnly, true, 1, 1, false, true, false},
      {"the game has gone", kSteam, false, 1, std::nullopt, true, true, true},
      {"a new run", kSteamAndGame, true, 2, 2, true, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    round(row.processes);
    f.state([&](const CoordinatorState& s) {
      EXPECT_EQ(game_area(s).game_running, row.running);
      EXPECT_EQ(game_area(s).game_run_counter, row.counter);
      EXPECT_EQ(game_area(s).game_run ? std::optional(game_area(s).game_run->run) : std::nullopt,
                row.run);
      EXPECT_EQ(steam_area(s).steam_running, row.steam);
      EXPECT_EQ(game_area(s).process_list_seen, row.seen);
    });
    EXPECT_EQ(consume_wakes().played, row.played_woken);
    EXPECT_EQ(f.last_snapshot().body.game_running, row.running);
  }
}

TEST_F(Round, FirstSightOpensARunAndNotesItsProcessesAndDumps) {
  // Moves the wall clock off its starting value, so that the run's start time must come from the
  // round that first saw the game.
  f.rt.wall.set_unix_seconds(test::CoordinatorFixture::kStartUnix + 50);
  // The temporary stream closes at the end of the statement, so the dump is complete on disk
  // before the round lists the folder.
  std::ofstream(dumps() / "old.mdmp") << "d";
  f.state([](CoordinatorState& s) { evaluation_area(s).game_install = an_install(); });
  round(kSteamAndGame);
  const auto run = f.state([](const CoordinatorState& s) { return game_area(s).game_run; });
  ASSERT_TRUE(run);
  EXPECT_EQ(run->run, 1u);
  EXPECT_EQ(run->started_unix, test::CoordinatorFixture::kStartUnix + 50);
  // Only the game's process is noted; Steam's id 10 is in the same list and must stay out.
  EXPECT_EQ(run->process_ids, (std::vector<std::uint32_t>{4242}));
  EXPECT_EQ(run->dumps_before, (std::vector<std::string>{"old.mdmp"}));
}

TEST_F(Round, WhileTheGameRunsTheKeptRecordOfTheShownServerIsShownRunning) {
  round(kSteam);
  const auto evaluated = readiness();
  ASSERT_TRUE(evaluated);
  // No server selected: the first one is evaluated.
  EXPECT_EQ(evaluated->server_id, "eu-1");
  EXPECT_EQ(evaluated->state, ReadinessState::SteamNotFound);

  round(kSteamAndGame);
  auto running = readiness();
  ASSERT_TRUE(running);
  EXPECT_EQ(running->state, ReadinessState::Running);
  EXPECT_EQ(running->notice, Problem{Problem::Running{}});
  // With the state and notice put back, equality proves that showing the record as running changed
  // nothing else in it.
  running->state = evaluated->state;
  running->notice = evaluated->notice;
  EXPECT_EQ(running, evaluated);

  // A kept record of another server is not shown as running: the shown server is evaluated.
  f.state([](CoordinatorState& s) {
    settings_area(s).server_id = "eu-2";
    // Marked Ready so that the SteamNotFound expected below can only come from a fresh evaluation
    // of eu-2.
    evaluation_area(s).readiness->state = ReadinessState::Ready;
  });
  round(kSteamAndGame);
  const auto other = readiness();
  ASSERT_TRUE(other);
  EXPECT_EQ(other->server_id, "eu-2");
  EXPECT_EQ(other->state, ReadinessState::SteamNotFound);
}

TEST_F(Round, TheGameGoneGivesBackHeldRoundsAndStartsTheCrashWatch) {
  f.state([](CoordinatorState& s) { evaluation_area(s).game_install = an_install(); });
  round(kSteamAndGame);
  (void)consume_wakes();
  // Sets by hand what the end of the game has to undo: a held news round and a played watch that
  // is not refreshing.
  f.state([](CoordinatorState& s) {
    community_area(s).news_round_held = true;
    community_area(s).played_watch.refresh = false;
  });
  // Written after the run opened, so it is not among the dumps noted at the start and counts as
  // new.
  std::ofstream(dumps() / "crash.mdmp") << "d";
  round(kSteam);
  EXPECT_EQ(consume_wakes(), (Wakes{.played = true, .news = true, .weather = false}));
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(community_area(s).news_round_held);
    EXPECT_TRUE(community_area(s).played_watch.refresh);
    EXPECT_FALSE(game_area(s).game_run);
  });
  EXPECT_FALSE(f.logged("game crashed: dump crash.mdmp, Windows record none, cause None"));
  // The process ids were noted, so the watch looks for the system's record until its second look.
  for (int i = 0; i < 25; ++i) {
    // The clock moves in steps of one second with the work settled after each, so that whatever a
    // timer starts is finished before time goes on.
    f.rt.advance(1s);
    settle();
  }
  EXPECT_TRUE(f.logged("game crashed: dump crash.mdmp, Windows record none, cause None"));
  EXPECT_EQ(f.state([](const CoordinatorState& s) { return game_area(s).launch_problem; }),
            Problem{Problem::GameCrashed{std::nullopt}});
}

TEST_F(Round, AnEmptyListIsAConfigurationErrorWithoutEvaluation) {
  // Replaces the list after the coordinator was created; the round reads it again by itself.
  f.write("servers.json", R"({"servers": []})");
  round(kSteam);
  const auto record = readiness();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->server_id, "");
  EXPECT_EQ(record->state, ReadinessState::ConfigError);
  EXPECT_TRUE(record->notice.is<Problem::Config>());
}

TEST_F(Round, ALaunchSettledInARoundWhoseRecordIsRefusedStillReachesTheSnapshot) {
  // The journal on disk and the pending launch in memory describe the same launch, so settling it
  // has to clear both.
  f.write("state/launch.json", R"({"server_id": "eu-1", "started_unix": 1767225600})");
  f.state([&](CoordinatorState& s) {
    PendingLaunch launch;
    launch.server_id = "eu-1";
    launch.started = f.rt.clock.now();
    launch.started_unix = 1767225600;
    game_area(s).pending_launch = launch;
  });
  // With 45 seconds gone and no game in the list, the round settles the launch as timed out.
  f.rt.advance(45s);
  f.os.processes->processes = kSteam;
  // Started by hand because the usual helper would run the round to its end, leaving no point at
  // which to change the list midway.
  auto done = f.rt.start([](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
    co_await run_readiness_round(std::move(c));
    co_return true;
  }(f.shared()));
  // The list reload, the process listing and the journal removal; then the list changes while
  // the evaluation runs.
  for (int i = 0; i < 3; ++i) {
    // Draining first lets the coroutine go on and queue its next job; without it there might be
    // nothing to run.
    f.rt.drain();
    ASSERT_TRUE(f.rt.pool.run_next());
  }
  f.rt.drain();
  EXPECT_FALSE(f.exists("state/launch.json"));
  // A new generation makes the evaluation under way outdated, so its record is refused and none is
  // kept, while the launch problem must still be published.
  f.state([](CoordinatorState& s) { server_list_area(s).server_list_generation += 1; });
  settle();
  ASSERT_TRUE(done->done());
  EXPECT_EQ(readiness(), std::nullopt);
  EXPECT_TRUE(f.logged("launch failed: LaunchTimedOut"));
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(game_area(s).pending_launch);
    EXPECT_EQ(game_area(s).launch_problem, Problem{Problem::LaunchTimedOut{}});
  });
  EXPECT_EQ(f.last_snapshot().body.launch_problem, Problem{Problem::LaunchTimedOut{}});
  EXPECT_FALSE(f.last_snapshot().body.launching);
}

// The restart of Steam for mods that wait for an update is offered only when the round's own list
// shows the game's anti-cheat starter absent: a round without a list knows nothing of it.
TEST(RoundRestartOffer, OnlyAListWithoutTheAntiCheatStarterLetsTheOfferWarn) {
  struct Row {
    const char* name;
    std::optional<std::vector<std::string>> processes;
    bool warned;
  };
  const std::vector<Row> rows = {
      {"no list", std::nullopt, false},
      {"the starter runs", std::vector<std::string>{"explorer.exe", "steam.exe", "DayZ_BE.exe"},
       false},
      {"the starter absent", std::vector<std::string>{"explorer.exe", "steam.exe"}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new fixture for each row, so that a warning logged in one cannot satisfy the next.
    test::ReadinessFixture fx;
    fx.serve(test::ReadinessFixture::script({{1001, "CF"}}));
    fx.install({{1001, "CF", "71"}});
    // The installed manifest is 71 and the Workshop offers 70; the mismatch makes mod 1001 the one
    // pending update expected below.
    fx.workshop_offers({{1001, "70"}});
    // Written after the game server was started, because its query port is known only then.
    fx.f.write("servers.json",
               fmt::format(R"({{"servers": [{{"id": "eu-1", "name": "EU 1", "host": "127.0.0.1",
                                              "port": 2302, "query_port": {}}}]}})",
                           fx.server.query_port));
    fx.f.create();
    // Steam was seen running by an earlier round.
    fx.f.state([](CoordinatorState& s) {
      settings_area(s).steam_restart_auto = true;
      steam_area(s).steam_running = true;
    });
    // The outer optional is always filled, so a row without a list sets an answer that is itself
    // empty.
    fx.f.os.processes->images =
        std::optional<std::optional<std::vector<std::string>>>(row.processes);
    auto done = fx.f.rt.start([](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
      co_await run_readiness_round(std::move(c));
      co_return true;
    }(fx.f.shared()));
    test::settle(fx.f);
    ASSERT_TRUE(done->done());
    const auto record =
        fx.f.state([](const CoordinatorState& s) { return evaluation_area(s).readiness; });
    ASSERT_TRUE(record);
    // The notice is the same in all three rows, so only the process list decides whether the
    // player is warned.
    EXPECT_EQ(record->notice, Problem{Problem::ModsUpdatePending{1}});
    EXPECT_EQ(fx.f.logged("Steam restart for mod updates: player warned"), row.warned);
    EXPECT_EQ(fx.f.last_snapshot().body.steam_restart_warning, row.warned);
  }
}

}  // namespace
}  // namespace kovra::runtime
