#include "runtime/launch/play_flow.h"

#include "core/records/state_files.h"
#include "core/snapshot/problem_json.h"
#include "platform/storage/stored_records.h"
#include "tests/runtime/launch/readiness_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using core::Problem;
using core::ReadinessState;
using test::ReadinessFixture;
using Answer = std::expected<void, Problem>;

// A server whose one mod is installed and current: nothing blocks the launch.
class Play : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.serve(ReadinessFixture::script({{1001, "CF"}}));
    fx.install({{1001, "CF", "71"}});
    fx.workshop_offers({{1001, "71"}});
    fx.server.password = "secret";
  }

  // Runs one play to its end; `before_job` sees every pool job before it runs.
  Answer play_once(const std::function<void()>& before_job = {}) {
    auto r = fx.f.rt.start(play(fx.f.shared()));
    for (int step = 0; step < 400 && !r->done(); ++step) {
      fx.f.rt.drain();
      const auto held = fx.f.rt.pool.held();
      if (!held.empty()) {
        if (before_job) {
          before_job();
        }
        fx.f.rt.pool.run(held.front());
      } else if (!r->done()) {
        fx.f.rt.advance(std::chrono::seconds(1));
      }
      fx.f.rt.drain();
    }
    EXPECT_TRUE(r->done());
    return r->done() ? *r->value : Answer{};
  }

  template <class F>
  decltype(auto) state(F&& f) {
    return fx.f.state(std::forward<F>(f));
  }
  bool journal() const { return fx.f.exists("state/launch.json"); }
  std::vector<platform::Command> spawned() const { return fx.f.os.programs->spawned(); }
  std::string game() const { return (fx.f.dir / "steam/steamapps/common/DayZ").string(); }

  ReadinessFixture fx;
};

TEST_F(Play, ReadyServerStartsTheGameAndLeavesTheLaunchPending) {
  fx.create();
  const Answer answer = play_once();
  ASSERT_TRUE(answer) << core::log_form(answer.error());

  const auto commands = spawned();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].program, std::filesystem::path(game()) / "DayZ_BE.exe");
  const std::string mods =
      "-mod=" + (fx.f.dir / "steam/steamapps/workshop/content/221100/1001").string();
  EXPECT_EQ(commands[0].args, (std::vector<std::string>{"-connect=127.0.0.1", "-port=2302",
                                                        "-password=secret", mods}));

  state([&](const CoordinatorState& s) {
    ASSERT_TRUE(s.pending_launch);
    EXPECT_EQ(s.pending_launch->server_id, "eu-1");
    ASSERT_TRUE(s.readiness);
    EXPECT_EQ(s.readiness->state, ReadinessState::Launching);
    EXPECT_EQ(s.readiness->notice, Problem{Problem::Launching{}});
    EXPECT_FALSE(s.launch_problem);
    // The journal names the same launch as the pending one.
    const auto stored = platform::read_launch_intent(fx.f.data_dir());
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(**stored, (core::LaunchIntent{"eu-1", s.pending_launch->started_unix}));
  });
  EXPECT_TRUE(fx.f.logged("play: eu-1"));
  // The password is an argument of the game and stays out of the log.
  for (const auto& line : fx.f.log_lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

// Refusals before any evaluation: the state is left as it was and nothing starts.
TEST_F(Play, RefusalsBeforeTheEvaluationChangeNothing) {
  struct Row {
    const char* name;
    std::function<void(CoordinatorState&)> given;
    Problem answer;
  };
  const std::vector<Row> rows = {
      {"update installing", [](CoordinatorState& s) { s.update_installing = true; },
       Problem::LauncherUpdating{}},
      {"launch pending",
       [](CoordinatorState& s) { s.pending_launch = PendingLaunch{"eu-1", {}, 0, {}}; },
       Problem::AlreadyLaunching{}},
      {"game running", [](CoordinatorState& s) { s.game_running = true; }, Problem::Running{}},
      {"pending beats running",
       [](CoordinatorState& s) {
         s.game_running = true;
         s.pending_launch = PendingLaunch{"eu-1", {}, 0, {}};
       },
       Problem::AlreadyLaunching{}},
  };
  fx.create();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    state([&](CoordinatorState& s) {
      s.update_installing = false;
      s.pending_launch.reset();
      s.game_running = false;
      row.given(s);
    });
    const std::size_t jobs = fx.f.rt.pool.submitted();
    const Answer answer = play_once();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), row.answer);
    EXPECT_EQ(fx.f.rt.pool.submitted(), jobs);
    EXPECT_FALSE(journal());
    EXPECT_TRUE(spawned().empty());
  }
}

TEST_F(Play, EmptyServerListAnswersNoServersAndStoresARecordWithoutServer) {
  fx.f.create();
  const Answer answer = play_once();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Problem{Problem::Config{core::ConfigError::NoServers{}}});
  state([&](const CoordinatorState& s) {
    ASSERT_TRUE(s.readiness);
    EXPECT_EQ(s.readiness->server_id, "");
    EXPECT_EQ(s.readiness->state, ReadinessState::ConfigError);
    EXPECT_FALSE(s.pending_launch);
  });
  EXPECT_TRUE(spawned().empty());
}

TEST_F(Play, NotReadyAnswersTheNoticeAndMarksNothing) {
  fx.running({"explorer.exe"});  // Steam is not running
  fx.create();
  const Answer answer = play_once();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Problem{Problem::SteamNotRunning{}});
  state([&](const CoordinatorState& s) {
    EXPECT_FALSE(s.pending_launch);
    ASSERT_TRUE(s.readiness);
    EXPECT_EQ(s.readiness->notice, Problem{Problem::SteamNotRunning{}});
  });
  EXPECT_FALSE(journal());
  EXPECT_TRUE(spawned().empty());
}

TEST_F(Play, FailedStartAnswersActionFailedAndUndoesTheLaunch) {
  fx.create();
  fx.f.os.programs->on_spawn =
      [](const platform::Command&) -> std::expected<void, platform::PlatformError> {
    return std::unexpected(
        platform::PlatformError{platform::ErrorKind::Other, 2, "not found", {}, {}});
  };
  const Answer answer = play_once();
  ASSERT_FALSE(answer);
  const auto* failed = std::get_if<Problem::ActionFailed>(&answer.error().value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->action, core::Action::Launch);
  EXPECT_TRUE(fx.f.logged("play failed: " + failed->detail));
  state([&](const CoordinatorState& s) {
    EXPECT_FALSE(s.pending_launch);
    EXPECT_FALSE(s.launch_problem);
    ASSERT_TRUE(s.readiness);
    EXPECT_EQ(s.readiness->state, ReadinessState::Ready);
  });
  EXPECT_FALSE(journal());
}

TEST_F(Play, AntivirusBlockAnswersSuccessAndSetsTheLaunchProblem) {
  fx.create();
  fx.f.os.programs->on_spawn =
      [](const platform::Command&) -> std::expected<void, platform::PlatformError> {
    return std::unexpected(
        platform::PlatformError{platform::ErrorKind::Other, 225, "virus", {}, {}});
  };
  const Answer answer = play_once();
  ASSERT_TRUE(answer);
  state([&](const CoordinatorState& s) {
    EXPECT_FALSE(s.pending_launch);
    EXPECT_EQ(s.launch_problem, Problem{Problem::AntivirusBlocked{}});
  });
  bool logged = false;
  for (const auto& line : fx.f.log_lines()) {
    logged = logged || line.starts_with("play failed: antivirus: ");
  }
  EXPECT_TRUE(logged);
  EXPECT_FALSE(journal());
}

TEST_F(Play, UnwritableJournalIsLoggedAndTheGameStartsAllTheSame) {
  fx.create();
  fx.f.make_unreadable("state/launch.json");
  const Answer answer = play_once();
  ASSERT_TRUE(answer);
  EXPECT_EQ(spawned().size(), 1u);
  bool logged = false;
  for (const auto& line : fx.f.log_lines()) {
    logged = logged || line.starts_with("launch journal not written: ");
  }
  EXPECT_TRUE(logged);
}

TEST_F(Play, ServerListChangeAfterTheJournalAnswersChangedAndCleansUp) {
  fx.create();
  bool changed = false;
  const Answer answer = play_once([&] {
    if (!changed && journal()) {
      changed = true;
      state([](CoordinatorState& s) { ++s.server_list_generation; });
    }
  });
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Problem{Problem::Changed{}});
  state([&](const CoordinatorState& s) {
    EXPECT_FALSE(s.pending_launch);
    EXPECT_FALSE(s.readiness);
  });
  EXPECT_FALSE(journal());
  EXPECT_TRUE(spawned().empty());
}

TEST_F(Play, ListChangingUnderEveryEvaluationAnswersChanged) {
  fx.create();
  const Answer answer =
      play_once([&] { state([](CoordinatorState& s) { ++s.server_list_generation; }); });
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Problem{Problem::Changed{}});
  EXPECT_TRUE(spawned().empty());
  EXPECT_FALSE(journal());
}

TEST_F(Play, ListChangingUnderTheFirstEvaluationOnlyIsEvaluatedAgainAndStarts) {
  fx.create();
  bool changed = false;
  const Answer answer = play_once([&] {
    if (!std::exchange(changed, true)) {
      state([](CoordinatorState& s) { ++s.server_list_generation; });
    }
  });
  ASSERT_TRUE(answer) << core::log_form(answer.error());
  EXPECT_EQ(spawned().size(), 1u);
}

TEST_F(Play, RouteStepRunsOnlyWithTheBypassOnAndNeverStopsTheLaunch) {
  fx.create();
  const Answer off = play_once();
  ASSERT_TRUE(off);
  state([](CoordinatorState& s) {
    EXPECT_FALSE(s.vpn_bypass_state);
    s.pending_launch.reset();
    s.settings.vpn_bypass = true;
  });
  const Answer on = play_once();
  ASSERT_TRUE(on);
  EXPECT_EQ(spawned().size(), 2u);
  // Whatever the route step found on this system, it said so and the game started.
  state([](const CoordinatorState& s) { EXPECT_TRUE(s.vpn_bypass_state); });
  bool logged = false;
  for (const auto& line : fx.f.log_lines()) {
    logged = logged || line.starts_with("vpn bypass: 127.0.0.1") ||
             line == "vpn bypass: the routing table could not be read";
  }
  EXPECT_TRUE(logged);
}

TEST(GameLaunchOf, FolderHoldingASemicolonIsRefusedInsteadOfSplit) {
  LaunchPlan plan;
  plan.game.game_dir = "/games/DayZ";
  plan.arguments = {"-connect=10.0.0.1"};
  plan.mods = {{"1", "/mods/a", false}, {"2", "", true}, {"3", "/mods/b", false}};
  const auto launch = game_launch_of(plan);
  ASSERT_TRUE(launch);
  // A mod that is not installed has no folder to load.
  EXPECT_EQ(launch->mod_dirs, (std::vector<std::filesystem::path>{"/mods/a", "/mods/b"}));
  EXPECT_EQ(launch->arguments, plan.arguments);

  plan.mods.push_back({"4", "/mods/c;/evil", false});
  EXPECT_FALSE(game_launch_of(plan));
}

}  // namespace
}  // namespace kovra::runtime
