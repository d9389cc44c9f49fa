/*
 * Runs the play flow on a pool and clock that the test moves by hand, and checks the answer and
 * what the flow leaves behind. A play passes the early refusals, evaluates readiness, takes the
 * route step if the bypass is on, marks the launch and writes its journal, then starts the game.
 * The fixture's loop releases one held job at a time and calls a hook before it, so a test can
 * change the coordinator's state between two steps. Hooks tell where the flow is from the journal
 * file and from the spawn or elevated run counts. The last tests cover the journal's clearing and
 * the step from plan to launch without a play.
 */
#include "runtime/launch/play_flow.h"

#include "core/records/settings.h"
#include "core/records/state_files.h"
#include "core/snapshot/problem_json.h"
#include "platform/steam/workshop_helper.h"
#include "platform/storage/files.h"
#include "platform/storage/stored_records.h"
#include "platform/storage/vpn_routes_file.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/updates_state.h"
#include "runtime/steam/mods_restart_ops.h"
#include "tests/runtime/readiness/readiness_fixture.h"
#include "tests/runtime/steam/scripted_helper.h"
#include "tests/support/code_points.h"
#include "tests/support/fake_routing.h"

#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using core::Problem;
using core::ReadinessState;
using test::ReadinessFixture;
using Answer = std::expected<void, Problem>;

using Spawn = std::function<std::expected<void, platform::PlatformError>(const platform::Command&)>;

// Every program start fails with this system error code (2: not found; 225 and 226: the
// antivirus blocked it).
Spawn failing_start(int code, std::string text) {
  // The text is captured by value because the returned function is stored as the spawn hook and
  // called long after this function has returned.
  return [code, text = std::move(text)](
             const platform::Command&) -> std::expected<void, platform::PlatformError> {
    return std::unexpected(platform::PlatformError{platform::ErrorKind::Other, code, text, {}, {}});
  };
}

// A server whose one mod is installed and current: nothing blocks the launch.
class Play : public ::testing::Test {
 protected:
  // Only prepares the fixture. Each test calls create() itself, so it can still change the server,
  // the processes or the files before the coordinator exists.
  void SetUp() override {
    fx.serve(ReadinessFixture::script({{1001, "CF"}}));
    // The installed manifest and the one the Workshop offers are both 71, which makes the mod
    // current. Different numbers would leave the mod out of date and the server not ready.
    fx.install({{1001, "CF", "71"}});
    fx.workshop_offers({{1001, "71"}});
    fx.server.password = "secret";
  }

  // Runs one play to its end; `before_job` sees every pool job before it runs.
  Answer play_once(const std::function<void()>& before_job = {}) {
    // The hook's answer is always true here, so no job is left hanging and the clock moves only
    // when the flow waits with no job held.
    return play_until_done([&] {
      if (before_job) {
        before_job();
      }
      return true;
    });
  }

  // Runs one play to its end; a job for which `run_job` says false is left hanging while the
  // clock moves on.
  Answer play_until_done(const std::function<bool()>& run_job) {
    // A step runs one job, sets one aside or moves the clock by one second. The limit of 400 steps
    // turns a flow that never ends into a failed expectation instead of an endless test.
    auto r = fx.f.rt.start(play(fx.f.shared()));
    std::set<std::size_t> hanging;
    for (int step = 0; step < 400 && !r->done(); ++step) {
      // Lets the coroutine run up to its next wait first, so that the job it submits there is
      // already in the held list read below.
      fx.f.rt.drain();
      std::optional<std::size_t> next;
      for (const std::size_t job : fx.f.rt.pool.held()) {
        if (!hanging.contains(job)) {
          next = job;
          break;
        }
      }
      // The hook is asked only when there is a job to decide on, never on a step that moves the
      // clock. Hooks that count or change state can rely on that.
      if (next && run_job()) {
        fx.f.rt.pool.run(*next);
      } else if (next) {
        // A job set aside is not offered again in this play. Once no other job is left, the
        // following steps move the clock, which is how a deadline passes while the job is still
        // unfinished.
        hanging.insert(*next);
      } else if (!r->done()) {
        // The drain above may already have ended the flow. Checking again keeps the clock from
        // moving after the end.
        fx.f.rt.advance(std::chrono::seconds(1));
      }
      fx.f.rt.drain();
    }
    EXPECT_TRUE(r->done());
    // The set of hanging jobs is local to this call. A job still held afterwards would look like a
    // new one to the next play of the same test and would be run there.
    for (const std::size_t job : hanging) {
      fx.f.rt.pool.drop(job);
    }
    fx.f.rt.drain();
    // An unfinished play has no value to read. The expectation above has then already failed, so
    // the empty answer returned here cannot make the test pass.
    return r->done() ? *r->value : Answer{};
  }

  // Hands on whatever the callback returns, so a test can read a single value out of the state as
  // well as check or change it in place.
  template <class F>
  decltype(auto) state(F&& f) {
    return fx.f.state(std::forward<F>(f));
  }
  // Besides being checked at the end, this marks a point in time for the hooks: while the file
  // exists and nothing was spawned, the flow stands between the journal and the start.
  bool journal() const { return fx.f.exists("state/launch.json"); }
  std::vector<platform::Command> spawned() const { return fx.f.os.programs->spawned(); }
  std::string game() const { return (fx.f.dir / "steam/steamapps/common/DayZ").string(); }

  ReadinessFixture fx;
};

// The whole successful path: the exact command line, the pending launch, the readiness record and
// the journal have to agree on one launch.
TEST_F(Play, ReadyServerStartsTheGameAndLeavesTheLaunchPending) {
  fx.create();
  const Answer answer = play_once();
  ASSERT_TRUE(answer) << core::log_form(answer.error());

  const auto commands = spawned();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].program, std::filesystem::path(game()) / "DayZ_BE.exe");
  // The joined path mixes separators where the system's own is not a slash. make_preferred()
  // brings it to the native form that the argument is compared with.
  const std::string mods =
      "-mod=" +
      (fx.f.dir / "steam/steamapps/workshop/content/221100/1001").make_preferred().string();
  // The vectors are compared element by element, so the order of the arguments is part of what is
  // checked.
  EXPECT_EQ(commands[0].args, (std::vector<std::string>{"-connect=127.0.0.1", "-port=2302",
                                                        "-password=secret", mods}));

  state([&](const CoordinatorState& s) {
    ASSERT_TRUE(game_area(s).pending_launch);
    EXPECT_EQ(game_area(s).pending_launch->server_id, "eu-1");
    ASSERT_TRUE(evaluation_area(s).readiness);
    EXPECT_EQ(evaluation_area(s).readiness->state, ReadinessState::Launching);
    EXPECT_EQ(evaluation_area(s).readiness->notice, Problem{Problem::Launching{}});
    EXPECT_FALSE(game_area(s).launch_problem);
    // The journal names the same launch as the pending one.
    const auto stored = platform::read_launch_intent(fx.f.data_dir());
    ASSERT_TRUE(stored && *stored);
    // The start time matters as much as the server: the journal is later cleared by that time, so
    // a journal with another time than the pending launch would not be matched to it.
    EXPECT_EQ(**stored, (core::LaunchIntent{"eu-1", game_area(s).pending_launch->started_unix}));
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
  // The last row sets two reasons at once and so fixes their order: a pending launch is reported
  // before a running game.
  const std::vector<Row> rows = {
      {"update installing", [](CoordinatorState& s) { updates_area(s).update_installing = true; },
       Problem::LauncherUpdating{}},
      {"launch pending",
       [](CoordinatorState& s) { game_area(s).pending_launch = PendingLaunch{"eu-1", {}, 0, {}}; },
       Problem::AlreadyLaunching{}},
      {"game running", [](CoordinatorState& s) { game_area(s).game_running = true; },
       Problem::Running{}},
      {"pending beats running",
       [](CoordinatorState& s) {
         game_area(s).game_running = true;
         game_area(s).pending_launch = PendingLaunch{"eu-1", {}, 0, {}};
       },
       Problem::AlreadyLaunching{}},
  };
  fx.create();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one coordinator, so what an earlier row set is taken back before the next one
    // applies its own reason.
    state([&](CoordinatorState& s) {
      updates_area(s).update_installing = false;
      game_area(s).pending_launch.reset();
      game_area(s).game_running = false;
      row.given(s);
    });
    // An unchanged count of submitted jobs shows that the refusal came from the state alone,
    // before any work was handed to the pool.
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
  // Creates the coordinator without the fixture's server, so the list is empty although SetUp
  // prepared one.
  fx.f.create();
  const Answer answer = play_once();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Problem{Problem::Config{core::ConfigError::NoServers{}}});
  state([&](const CoordinatorState& s) {
    ASSERT_TRUE(evaluation_area(s).readiness);
    EXPECT_EQ(evaluation_area(s).readiness->server_id, "");
    EXPECT_EQ(evaluation_area(s).readiness->state, ReadinessState::ConfigError);
    EXPECT_FALSE(game_area(s).pending_launch);
  });
  EXPECT_TRUE(spawned().empty());
}

// The answer and the notice in the stored readiness record are the same problem. Since the launch
// is refused before the mark, there is no pending launch or journal to undo.
TEST_F(Play, NotReadyAnswersTheNoticeAndMarksNothing) {
  fx.running({"explorer.exe"});  // Steam is not running
  fx.create();
  const Answer answer = play_once();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Problem{Problem::SteamNotRunning{}});
  state([&](const CoordinatorState& s) {
    EXPECT_FALSE(game_area(s).pending_launch);
    ASSERT_TRUE(evaluation_area(s).readiness);
    EXPECT_EQ(evaluation_area(s).readiness->notice, Problem{Problem::SteamNotRunning{}});
  });
  EXPECT_FALSE(journal());
  EXPECT_TRUE(spawned().empty());
}

// By the time the start fails, the launch is marked and the journal written. Both must be taken
// back and the readiness must return from Launching to Ready, or the next play would be refused as
// already launching.
TEST_F(Play, FailedStartAnswersActionFailedAndUndoesTheLaunch) {
  fx.create();
  fx.f.os.programs->on_spawn = failing_start(2, "not found");
  const Answer answer = play_once();
  ASSERT_FALSE(answer);
  const auto* failed = std::get_if<Problem::ActionFailed>(&answer.error().value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->action, core::Action::Launch);
  EXPECT_TRUE(fx.f.logged("play failed: " + failed->detail));
  state([&](const CoordinatorState& s) {
    EXPECT_FALSE(game_area(s).pending_launch);
    // An ordinary failure reaches the caller as the answer. The launch problem in the state stays
    // empty, unlike after an antivirus block.
    EXPECT_FALSE(game_area(s).launch_problem);
    ASSERT_TRUE(evaluation_area(s).readiness);
    EXPECT_EQ(evaluation_area(s).readiness->state, ReadinessState::Ready);
  });
  EXPECT_FALSE(journal());
}

// The block is reported through the launch problem in the state, not through the answer, so the
// play counts as answered. The mark and the journal are undone as after any failed start.
TEST_F(Play, AntivirusBlockAnswersSuccessAndSetsTheLaunchProblem) {
  fx.create();
  fx.f.os.programs->on_spawn = failing_start(225, "virus");
  const Answer answer = play_once();
  ASSERT_TRUE(answer);
  state([&](const CoordinatorState& s) {
    EXPECT_FALSE(game_area(s).pending_launch);
    EXPECT_EQ(game_area(s).launch_problem, Problem{Problem::AntivirusBlocked{}});
  });
  bool logged = false;
  for (const auto& line : fx.f.log_lines()) {
    logged = logged || line.starts_with("play failed: antivirus: ");
  }
  EXPECT_TRUE(logged);
  EXPECT_FALSE(journal());
}

// Losing the journal must not cost the player the launch: the failed write ends in the log and the
// flow goes on to the start.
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
    // The first job offered once the journal exists is the start itself. The change therefore
    // lands when the start is already submitted, and still nothing may be spawned. The flag keeps
    // the later cleanup jobs, which may also find the journal, from changing the list again.
    if (!changed && journal()) {
      changed = true;
      state([](CoordinatorState& s) { ++server_list_area(s).server_list_generation; });
    }
  });
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Problem{Problem::Changed{}});
  state([&](const CoordinatorState& s) {
    EXPECT_FALSE(game_area(s).pending_launch);
    // The readiness record is removed rather than set back to Ready, because it was evaluated
    // against a list that no longer holds.
    EXPECT_FALSE(evaluation_area(s).readiness);
  });
  EXPECT_FALSE(journal());
  EXPECT_TRUE(spawned().empty());
}

// The hook raises the generation before every single job, so no evaluation can end on the list it
// began with. The flow has to give up instead of trying forever.
TEST_F(Play, ListChangingUnderEveryEvaluationAnswersChanged) {
  fx.create();
  const Answer answer = play_once(
      [&] { state([](CoordinatorState& s) { ++server_list_area(s).server_list_generation; }); });
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Problem{Problem::Changed{}});
  EXPECT_TRUE(spawned().empty());
  EXPECT_FALSE(journal());
}

TEST_F(Play, ListChangingUnderTheFirstEvaluationOnlyIsEvaluatedAgainAndStarts) {
  fx.create();
  bool changed = false;
  const Answer answer = play_once([&] {
    // std::exchange returns the old value, false on the first call and true afterwards, so the
    // generation is raised before the first job only.
    if (!std::exchange(changed, true)) {
      state([](CoordinatorState& s) { ++server_list_area(s).server_list_generation; });
    }
  });
  ASSERT_TRUE(answer) << core::log_form(answer.error());
  EXPECT_EQ(spawned().size(), 1u);
}

// Play evaluates at most three times: a list changing under the first two evaluations still
// starts the game, one changing under all three does not.
TEST_F(Play, ListChangingUnderEvaluationsIsEvaluatedAtMostThreeTimes) {
  struct Row {
    int changes;
    int evaluations;
    bool starts;
  };
  // One change costs one more evaluation, up to the limit: 1 change gives 2 evaluations and 2
  // changes give 3. With 3 changes the third evaluation is stale too and no fourth follows.
  const std::vector<Row> rows = {{1, 2, true}, {2, 3, true}, {3, 3, false}};
  fx.create();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.changes);
    // Each evaluation records the game install it found: that marks the evaluations.
    state([](CoordinatorState& s) {
      game_area(s).pending_launch.reset();
      evaluation_area(s).game_install.reset();
    });
    // A row that starts the game leaves its journal behind. Without this, the check for a missing
    // journal in the last row would find the one of the row before.
    ASSERT_TRUE(platform::save_launch_intent(fx.f.data_dir(), std::nullopt));
    const std::size_t spawns = spawned().size();
    int evaluations = 0;
    const Answer answer = play_once([&] {
      state([&](CoordinatorState& s) {
        // A recorded install means that another evaluation has got this far. Clearing it lets the
        // next one be counted. With 2 changes, counts 1 and 2 raise the generation, while count 3
        // leaves it alone and that evaluation leads to a start.
        if (!evaluation_area(s).game_install) {
          return;
        }
        evaluation_area(s).game_install.reset();
        if (++evaluations <= row.changes) {
          ++server_list_area(s).server_list_generation;
        }
      });
    });
    EXPECT_EQ(evaluations, row.evaluations);
    if (row.starts) {
      EXPECT_TRUE(answer) << core::log_form(answer.error());
      EXPECT_EQ(spawned().size(), spawns + 1);
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), Problem{Problem::Changed{}});
      EXPECT_EQ(spawned().size(), spawns);
      EXPECT_FALSE(journal());
    }
  }
}

// A Workshop download still running when the game starts is ended first.
TEST_F(Play, RunningWorkshopDownloadIsEndedBeforeTheGameStarts) {
  fx.create();
  // The process and its input share this script, so the test can see from here that the flow
  // closed the helper's input, although the helper owns both objects.
  auto child = std::make_shared<test::HelperScript>();
  auto helper = std::make_shared<platform::WorkshopHelper>(
      std::make_shared<platform::HelperOutputState>(),
      std::make_unique<test::ScriptedProcess>(child), std::make_unique<test::ScriptedInput>(child),
      std::map<std::string, std::string>{}, [](std::chrono::milliseconds) {});
  state([&](CoordinatorState& s) {
    mods_area(s).mods_request = ModsRequestRun{};
    mods_area(s).mods_request->server_id = "eu-1";
    mods_area(s).mods_request->mods = {core::ModKey{"1001", "71"}};
    mods_area(s).mods_request->helper = helper;
  });
  // Stays empty if no start takes place. Comparing it with true below thus fails both for a
  // missing start and for a download that was still open at the start.
  std::optional<bool> ended_at_start;
  fx.f.os.programs->on_spawn =
      [&](const platform::Command&) -> std::expected<void, platform::PlatformError> {
    // Read inside the start because the order is the point: a look after the play could not tell
    // whether the input was closed before the game or after it.
    ended_at_start = child->input_closed();
    return {};
  };
  const Answer answer = play_once();
  ASSERT_TRUE(answer) << core::log_form(answer.error());
  EXPECT_EQ(ended_at_start, true);
  state([](const CoordinatorState& s) { EXPECT_FALSE(mods_area(s).mods_request); });
  EXPECT_TRUE(fx.f.logged("asking Steam for mods: stopped"));
}

TEST_F(Play, RouteStepRunsOnlyWithTheBypassOnAndNeverStopsTheLaunch) {
  fx.create();
  const Answer off = play_once();
  ASSERT_TRUE(off);
  state([](CoordinatorState& s) {
    EXPECT_FALSE(network_area(s).vpn_bypass_state);
    // The first play left its launch pending. Unless that is removed, the second would be refused
    // before it reached the route step.
    game_area(s).pending_launch.reset();
    settings_area(s).vpn_bypass = true;
  });
  const Answer on = play_once();
  ASSERT_TRUE(on);
  EXPECT_EQ(spawned().size(), 2u);
  // Whatever the route step found on this system, it said so and the game started.
  state([](const CoordinatorState& s) { EXPECT_TRUE(network_area(s).vpn_bypass_state); });
  bool logged = false;
  for (const auto& line : fx.f.log_lines()) {
    logged = logged || line.starts_with("vpn bypass: 127.0.0.1") ||
             line == "vpn bypass: the routing table could not be read";
  }
  EXPECT_TRUE(logged);
}

// Every ending of the flow, with what it leaves behind and whether the readiness loop is woken.
TEST_F(Play, AnswerTable) {
  const Spawn refuse = failing_start(2, "not found");
  const Spawn block = failing_start(226, "virus");
  struct Row {
    const char* name;
    std::function<void(CoordinatorState&)> given;
    Spawn spawn;
    bool start_hangs;
    std::optional<Problem> answer;  // none: success
    // Whether a launch is pending afterwards. It is true for the row that was given one as well,
    // because a refused play must leave the mark of another launch alone.
    bool launching;
    // None for the refused rows: the record is cleared before each play, and a refusal comes
    // before the evaluation that would write a new one.
    std::optional<ReadinessState> readiness;
    bool antivirus;
    bool journal;
    // True when this play got as far as marking a launch, even if the mark was undone later.
    // Refusals before the mark change nothing the loop would have to look at.
    bool wake;
  };
  const auto none = [](CoordinatorState&) {};
  const std::vector<Row> rows = {
      {"started",
       none,
       {},
       false,
       std::nullopt,
       true,
       ReadinessState::Launching,
       false,
       true,
       true},
      {"start still running at its deadline",
       none,
       {},
       true,
       std::nullopt,
       true,
       ReadinessState::Launching,
       false,
       true,
       true},
      {"start failed", none, refuse, false,
       Problem{Problem::ActionFailed{core::Action::Launch, {}}}, false, ReadinessState::Ready,
       false, false, true},
      {"start blocked by the antivirus", none, block, false, std::nullopt, false,
       ReadinessState::Ready, true, false, true},
      {"game running",
       [](CoordinatorState& s) { game_area(s).game_running = true; },
       {},
       false,
       Problem{Problem::Running{}},
       false,
       std::nullopt,
       false,
       false,
       false},
      {"launch pending",
       [](CoordinatorState& s) { game_area(s).pending_launch = PendingLaunch{"eu-1", {}, 0, {}}; },
       {},
       false,
       Problem{Problem::AlreadyLaunching{}},
       true,
       std::nullopt,
       false,
       false,
       false},
      {"update installing",
       [](CoordinatorState& s) { updates_area(s).update_installing = true; },
       {},
       false,
       Problem{Problem::LauncherUpdating{}},
       false,
       std::nullopt,
       false,
       false,
       false},
  };
  fx.create();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    state([&](CoordinatorState& s) {
      game_area(s).pending_launch.reset();
      game_area(s).game_running = false;
      updates_area(s).update_installing = false;
      evaluation_area(s).readiness.reset();
      game_area(s).launch_problem.reset();
      row.given(s);
    });
    // Removes the journal of the row before. A refused row would otherwise seem to have written
    // one, and the condition for the hanging start would hold from the first job on.
    ASSERT_TRUE(platform::save_launch_intent(fx.f.data_dir(), std::nullopt));
    fx.f.os.programs->on_spawn = row.spawn;
    (void)fx.f.coordinator().wake.try_consume();
    const std::size_t spawns = spawned().size();
    // Holds back the start: with the journal present and the spawn count unchanged, the hook says
    // false. The clock then runs to the deadline, and the launch is kept as pending because its
    // outcome is not known.
    const Answer answer = play_until_done([&] {
      // The start is the only job after the journal was written.
      return !(row.start_hangs && journal() && spawned().size() == spawns);
    });
    // The rows cannot know the text of the failure, so their ActionFailed has an empty detail.
    // Comparing whole problems would fail, which is why action and detail are checked apart.
    const auto* failed =
        row.answer ? std::get_if<Problem::ActionFailed>(&row.answer->value) : nullptr;
    if (failed != nullptr) {
      // The detail is the start's own text, the same that the log line shows.
      ASSERT_FALSE(answer);
      const auto* got = std::get_if<Problem::ActionFailed>(&answer.error().value);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->action, failed->action);
      EXPECT_TRUE(fx.f.logged("play failed: " + got->detail));
    } else if (row.answer) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), *row.answer);
    } else {
      EXPECT_TRUE(answer) << core::log_form(answer.error());
    }
    state([&](const CoordinatorState& s) {
      EXPECT_EQ(game_area(s).pending_launch.has_value(), row.launching);
      EXPECT_EQ(evaluation_area(s).readiness ? std::optional(evaluation_area(s).readiness->state)
                                             : std::nullopt,
                row.readiness);
      EXPECT_EQ(game_area(s).launch_problem.has_value(), row.antivirus);
    });
    EXPECT_EQ(journal(), row.journal);
    EXPECT_EQ(fx.f.coordinator().wake.pending(), row.wake);
  }
}

// Only the install counter changes, while the installing flag stays false. The flow must therefore
// compare the counter from before the wait with the one after it, since the flag alone would show
// nothing.
TEST_F(Play, InstallStartedWhileWaitingForTheProcessLockAnswersChanged) {
  fx.create();
  auto held = fx.f.coordinator().process_lock.try_lock();
  ASSERT_TRUE(held);
  auto r = fx.f.rt.start(play(fx.f.shared()));
  fx.f.rt.drain();
  EXPECT_FALSE(r->done());
  state([](CoordinatorState& s) { ++updates_area(s).install_count; });
  held->unlock();
  fx.f.rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, Answer(std::unexpected(Problem{Problem::Changed{}})));
  // No job was ever submitted, so the flow stopped right after getting the lock, before any
  // evaluation.
  EXPECT_EQ(fx.f.rt.pool.submitted(), 0u);
  EXPECT_FALSE(fx.f.coordinator().wake.pending());
}

// The command that runs the flow is dropped while the flow waits for a lock: nothing is marked,
// written or started, and the readiness loop is not woken.
TEST_F(Play, CalledOffWhileWaitingForALockStartsNothing) {
  fx.create();
  // Without the bypass the flow would skip the route step and never wait for the route lock, which
  // the second pass needs.
  state([](CoordinatorState& s) { settings_area(s).vpn_bypass = true; });
  for (async::AsyncMutex* lock : {&fx.f.coordinator().process_lock, &fx.f.coordinator().vpn_lock}) {
    SCOPED_TRACE(lock == &fx.f.coordinator().vpn_lock ? "route lock" : "process lock");
    auto held = lock->try_lock();
    ASSERT_TRUE(held);
    (void)fx.f.coordinator().wake.try_consume();
    asio::cancellation_signal cancel;
    std::optional<Answer> got;
    bool threw = false;
    // Spawned directly instead of through the runtime's start, because the completion handler has
    // to carry the slot through which the signal reaches the coroutine.
    asio::co_spawn(fx.f.rt.io, play(fx.f.shared()),
                   asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e, Answer a) {
                     threw = e != nullptr;
                     got = a;
                   }));
    // Runs jobs until none is left. The clock is not moved, so with no answer yet the flow can
    // only be standing at the held lock.
    for (int step = 0; step < 400; ++step) {
      fx.f.rt.drain();
      if (!fx.f.rt.pool.run_next()) {
        break;
      }
    }
    ASSERT_FALSE(got);
    // Terminal cancellation is the kind a spawned coroutine reacts to by default. The flow has to
    // turn it into the answer Changed, so the handler must receive a value and no exception.
    cancel.emit(asio::cancellation_type::terminal);
    fx.f.rt.drain();
    ASSERT_TRUE(got);
    EXPECT_FALSE(threw);
    EXPECT_EQ(*got, Answer(std::unexpected(Problem{Problem::Changed{}})));
    EXPECT_TRUE(fx.f.rt.pool.held().empty());
    EXPECT_FALSE(
        state([](const CoordinatorState& s) { return game_area(s).pending_launch.has_value(); }));
    EXPECT_FALSE(journal());
    EXPECT_TRUE(spawned().empty());
    EXPECT_FALSE(fx.f.coordinator().wake.pending());
  }
}

// Both plays are started before any job runs, so they truly compete. If the second did not wait,
// it would find no pending launch and start the game again.
TEST_F(Play, SecondLaunchWaitsForTheFirstAndFindsItPending) {
  fx.create();
  auto first = fx.f.rt.start(play(fx.f.shared()));
  auto second = fx.f.rt.start(play(fx.f.shared()));
  for (int step = 0; step < 400 && !(first->done() && second->done()); ++step) {
    fx.f.rt.drain();
    if (!fx.f.rt.pool.run_next()) {
      fx.f.rt.advance(std::chrono::seconds(1));
    }
  }
  ASSERT_TRUE(first->done() && second->done());
  EXPECT_TRUE(*first->value);
  EXPECT_EQ(*second->value, Answer(std::unexpected(Problem{Problem::AlreadyLaunching{}})));
  EXPECT_EQ(spawned().size(), 1u);
}

TEST_F(Play, ProfileNameOfTheServersFileGetsTheSameCheckAsATypedOne) {
  struct Row {
    std::optional<std::string> typed;
    std::optional<std::string> in_file;
    std::optional<std::string> argument;
  };
  // The typed name wins over the file's, and the file's is trimmed. One with a quote, with 40
  // characters or with blanks alone is left out: the game still starts, just without a name
  // argument.
  const std::vector<Row> rows = {
      {std::nullopt, "  Survivor  ", "-name=Survivor"},
      {"Typed", "Survivor", "-name=Typed"},
      {std::nullopt, "Bad\"Name", std::nullopt},
      {std::nullopt, std::string(40, 'x'), std::nullopt},
      {std::nullopt, "   ", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  fx.create();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in_file.value_or("(none)"));
    state([&](CoordinatorState& s) {
      game_area(s).pending_launch.reset();
      settings_area(s).profile_name = row.typed;
      server_list_area(s).servers_file_profile_name = row.in_file;
    });
    ASSERT_TRUE(play_once());
    // The play above succeeded, so the last spawned command belongs to this row and not to an
    // earlier one.
    const auto args = spawned().back().args;
    const auto name =
        std::ranges::find_if(args, [](const std::string& a) { return a.starts_with("-name="); });
    EXPECT_EQ(name == args.end() ? std::nullopt : std::optional(*name), row.argument);
  }
}

// An unknown schema means that this launcher is too old for the catalog. The list is empty here
// too, but the answer must name the update and not the missing servers.
TEST_F(Play, CatalogRejectedForAnUnknownSchemaAnswersLauncherUpdateRequired) {
  fx.f.create();
  state([](CoordinatorState& s) {
    server_list_area(s).config_error = core::ConfigError{core::ConfigError::CatalogRejected{
        core::DocumentError{core::DocumentError::UnknownSchema{}}}};
  });
  const Answer answer = play_once();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Problem{Problem::LauncherUpdateRequired{}});
  state([](const CoordinatorState& s) {
    ASSERT_TRUE(evaluation_area(s).readiness);
    EXPECT_EQ(evaluation_area(s).readiness->server_id, "");
    EXPECT_EQ(evaluation_area(s).readiness->state, ReadinessState::LauncherUpdateRequired);
  });
}

// With the bypass on behind a VPN: what changes while the route step waits is seen by the mark.
TEST_F(Play, ChangesDuringTheRouteStepAreSeenByTheMark) {
  test::FakeRouting net(fx.f.os);
  net.ethernet(12, 25).vpn(30, 5);
  net.default_route(12, "192.168.1.1", 10).default_route(30, "0.0.0.0", 0);
  // Traffic to the server would leave through interface 30, the VPN. The route step thus has work
  // to do and adds a host route through interface 12 and its gateway 192.168.1.1.
  net.picks("127.0.0.1", 30);
  struct Row {
    const char* name;
    std::function<void(CoordinatorState&)> change;
    Problem answer;
  };
  const std::vector<Row> rows = {
      {"another server selected",
       [](CoordinatorState& s) {
         // A copy under a new id makes the other server just as launchable, so the refusal can
         // only come from the change and not from the server itself.
         core::Server other = server_list_area(s).servers.front();
         other.id = "eu-2";
         server_list_area(s).servers.push_back(other);
         settings_area(s).server_id = "eu-2";
         ++server_list_area(s).server_list_generation;
       },
       Problem::Changed{}},
      {"relay switched", [](CoordinatorState& s) { ++server_list_area(s).server_list_generation; },
       Problem::Changed{}},
      {"game started", [](CoordinatorState& s) { game_area(s).game_running = true; },
       Problem::Running{}},
      {"launch marked",
       [](CoordinatorState& s) { game_area(s).pending_launch = PendingLaunch{"eu-1", {}, 0, {}}; },
       Problem::AlreadyLaunching{}},
  };
  fx.create();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The first row leaves a second server listed and selected, so the list is set up again for
    // every row.
    fx.list_server();
    state([](CoordinatorState& s) {
      settings_area(s).vpn_bypass = true;
      game_area(s).game_running = false;
      game_area(s).pending_launch.reset();
    });
    (void)fx.f.coordinator().wake.try_consume();
    const std::size_t elevated = net.runs().size();
    bool changed = false;
    const Answer answer = play_once([&] {
      // A higher run count means that the elevated route command was just carried out. The change
      // is made before the next job, so it falls after the evaluation and before the mark.
      if (!changed && net.runs().size() > elevated) {
        changed = true;
        state(row.change);
      }
    });
    ASSERT_TRUE(changed);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), row.answer);
    // The route the step added stays, as its status says.
    state([](const CoordinatorState& s) {
      EXPECT_EQ(network_area(s).vpn_bypass_state, core::VpnBypass::Past);
    });
    EXPECT_EQ(net.host_routes("127.0.0.1"), std::vector<std::string>{"12 via 192.168.1.1"});
    EXPECT_FALSE(journal());
    EXPECT_FALSE(fx.f.coordinator().wake.pending());
    // Takes back the added host route, the way the traffic goes and the saved record. If the route
    // were still there, the next row would have nothing to add, the run count would not grow and
    // its change would never be made.
    std::erase_if(*fx.f.os.ip_helper->route_table,
                  [](const platform::RouteEntry& e) { return e.prefix_len == 32; });
    net.picks("127.0.0.1", 30);
    ASSERT_TRUE(platform::save_vpn_routes(fx.f.data_dir(), {}, fx.f.coordinator().wall()));
  }
  EXPECT_TRUE(spawned().empty());
}

// A newer passport accepted for the server while the flow waits makes the evaluated one stale.
TEST_F(Play, NewerPassportBeforeTheMarkOrTheStartAnswersChanged) {
  core::testing::TestSigner signer;
  fx.server.passport_key = signer.key_text();
  // The same text is written and signed: a signature covers exact bytes, so even a changed space
  // would make the passport invalid. Its revision 7 is the one the evaluation works with.
  const std::string text =
      R"({"schema":1,"server":"eu-1","build":"1.26.7","revision":7,"mods":[{"id":"1001","manifest":"71"}]})";
  fx.f.write("passports/eu-1.json", text);
  fx.f.write("passports/eu-1.json.sig", signer.sign(text));
  test::FakeRouting net(fx.f.os);
  net.ethernet(12, 25).vpn(30, 5);
  net.default_route(12, "192.168.1.1", 10).default_route(30, "0.0.0.0", 0);
  net.picks("127.0.0.1", 30);
  fx.create();
  struct Row {
    const char* name;
    bool bypass;
    std::function<bool()> at;  // the wait at which the newer passport arrives
    bool marked;               // whether the launch was marked before
  };
  const std::vector<Row> rows = {
      {"during the route step", true, [&] { return !net.runs().empty(); }, false},
      {"before the start", false, [&] { return journal(); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    state([&](CoordinatorState& s) {
      settings_area(s).vpn_bypass = row.bypass;
      // Forgets the accepted revision. The 8 left by the first row would otherwise make the file's
      // 7 outdated from the beginning, and the second row would not reach its wait.
      server_list_area(s).revisions.passports.erase("eu-1");
    });
    (void)fx.f.coordinator().wake.try_consume();
    bool arrived = false;
    const Answer answer = play_once([&] {
      if (!arrived && row.at()) {
        arrived = true;
        state([](CoordinatorState& s) { server_list_area(s).revisions.passports["eu-1"] = 8; });
      }
    });
    ASSERT_TRUE(arrived);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Problem{Problem::Changed{}});
    state([](const CoordinatorState& s) { EXPECT_FALSE(game_area(s).pending_launch); });
    EXPECT_FALSE(journal());
    // In the second row the launch was marked and then undone, so the loop must look again. In the
    // first the flow ended before the mark.
    EXPECT_EQ(fx.f.coordinator().wake.pending(), row.marked);
  }
  EXPECT_TRUE(spawned().empty());
}

TEST_F(Play, RouteTargetIsTheRelayWhenTheGameGoesThroughIt) {
  test::FakeRouting net(fx.f.os);
  net.ethernet(12, 25).vpn(30, 5);
  net.default_route(12, "192.168.1.1", 10).default_route(30, "0.0.0.0", 0);
  // The relay stands in front of the server, which has an address of its own.
  fx.server.host = "127.0.0.3";
  net.picks("127.0.0.1", 30).picks("127.0.0.3", 30);
  fx.f.config.relay_address = "127.0.0.1";
  fx.create();
  state([](CoordinatorState& s) {
    settings_area(s).vpn_bypass = true;
    settings_area(s).ru_relay = true;
  });
  const Answer answer = play_once();
  ASSERT_TRUE(answer) << core::log_form(answer.error());
  EXPECT_EQ(net.runs(), std::vector<std::string>{"interface ipv4 add route prefix=127.0.0.1/32 "
                                                 "interface=12 nexthop=192.168.1.1 store=active"});
  EXPECT_EQ(spawned().size(), 1u);
}

TEST(LaunchJournal, ConditionalClear) {
  struct Row {
    const char* name;
    std::optional<std::string> file;
    bool left;
  };
  // The clear is called with the time 100 and compares only that. A journal with 200 stays, one
  // with 100 goes even for another server, and one that cannot be read goes as well.
  const std::vector<Row> rows = {
      {"this launch", R"({"server_id": "eu-1", "started_unix": 100})", false},
      {"a later launch wrote its own", R"({"server_id": "eu-1", "started_unix": 200})", true},
      {"another server, same mark", R"({"server_id": "eu-2", "started_unix": 100})", false},
      {"invalid JSON", "{\"server_id\": ", false},
      {"missing", std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::CoordinatorFixture f;
    if (row.file) {
      f.write("state/launch.json", *row.file);
    }
    f.create();
    // Creation itself may drop a journal it cannot watch: write it again for the clear.
    if (row.file) {
      f.write("state/launch.json", *row.file);
    }
    (void)f.new_log_lines();
    // The coordinator is passed as a parameter and not captured: parameters live in the
    // coroutine's own frame, while the captures of this temporary lambda would be gone before the
    // coroutine resumes.
    auto r = f.rt.start([](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
      auto clearing = clear_launch_journal(std::move(c), 100);
      co_await std::move(clearing);
      co_return true;
    }(f.shared()));
    f.rt.drain();
    f.rt.pool.run_all();
    f.rt.drain();
    ASSERT_TRUE(r->done());
    EXPECT_EQ(f.exists("state/launch.json"), row.left);
    // A missing or unreadable journal is an ordinary case for the clear and must not leave a line
    // in the log.
    EXPECT_TRUE(f.new_log_lines().empty());
  }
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

  // The semicolon separates the folders in the game's mod argument, so this one folder would be
  // read as two, /mods/c and /evil. The whole launch is refused, not just this mod.
  plan.mods.push_back({"4", "/mods/c;/evil", false});
  EXPECT_FALSE(game_launch_of(plan));
}

// The plan carries folders as UTF-8 text; the launch must name those folders on every system.
TEST(GameLaunchOf, FoldersInOtherScriptsNameTheSameFolders) {
  // Built from code points so that the source file stays plain ASCII. The two letters come from
  // different scripts, so a single legacy code page is unlikely to hold both, and a conversion
  // other than UTF-8 shows up.
  const std::string name = test::chars(U"J\u00FCrgen \u4E2D");
  LaunchPlan plan;
  plan.game.game_dir = "/games/" + name;
  plan.mods = {{"1", "/mods/" + name, false}};
  const auto launch = game_launch_of(plan);
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->game_dir, platform::text_path(plan.game.game_dir));
  EXPECT_EQ(launch->mod_dirs,
            std::vector<std::filesystem::path>{platform::text_path("/mods/" + name)});
}

}  // namespace
}  // namespace kovra::runtime
