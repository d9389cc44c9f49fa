/*
 * Runs check_update and install_launcher_update as coroutines on a hand-driven runtime and
 * compares the reply, log lines, coordinator state, published snapshot and locks with what is
 * expected. UpdateBed holds the coordinator, the scripted updater and a fake process list. A test
 * scripts answers and state first, then starts the command, then settles the runtime or moves its
 * clock. With no scripted answer the command stays waiting, which the timeout and cancel tests
 * rely on. new_log_lines gives the lines since its last call, so the order of those calls matters.
 */
#include "runtime/actions/update_commands.h"

#include "core/json/log_form.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/runtime/actions/scripted_updater.h"
#include "tests/support/coordinator_fixture.h"

#include <asio/co_spawn.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::Action;
using core::Problem;
using test::CoordinatorFixture;
using test::ScriptedUpdater;

PendingLaunch pending_launch() {
  PendingLaunch launch;
  launch.server_id = "eu-1";
  return launch;
}

Problem update_failed(std::string detail) {
  return core::action_failed_from_string(Action::UpdateLauncher, std::move(detail));
}

// Goes through log_form as the refusal test does, so the expected text follows the problem's own
// log wording instead of repeating it.
std::string install_failed_line(const Problem& problem) {
  return "launcher update: install failed: " + core::log_form(problem);
}

// A coordinator with a scripted updater, and a process list without the game.
struct UpdateBed {
  // The members below are already built when this body runs. The updater and the process list are
  // put in place before create(), and the lines logged while creating are thrown away so that
  // tests see just their own.
  explicit UpdateBed(bool with_updater = true) {
    if (with_updater) {
      f.config.updater = updater;
    }
    no_game();
    f.create();
    (void)f.new_log_lines();
  }

  void no_game() { f.os.processes->images = std::vector<std::string>{"explorer.exe"}; }
  void game_runs() {
    f.os.processes->images = std::vector<std::string>{"explorer.exe", "DayZ_x64.exe"};
  }
  // Writes the version straight into the state, without a check: the check flags and times keep
  // their values.
  void offer(std::string version) {
    f.coordinator().with_state([&](CoordinatorState& s) { s.updates.available_update = version; });
  }

  // Runs ready handlers and pool jobs until nothing is left to do.
  void settle() {
    // A handler can queue a pool job, and a finished job can make a handler ready, so both are
    // repeated until a round runs no job. The clock does not move here, so waits on time stay
    // pending.
    do {
      f.rt.drain();
    } while (f.rt.pool.run_all() > 0);
  }
  // For commands that end without the clock moving. One still waiting fails the test and gives a
  // default T, since there is no value to read; for ActionResult that default equals success, so
  // the failed expectation is what counts.
  template <class T>
  T finish(const std::shared_ptr<test::Finished<T>>& running) {
    settle();
    EXPECT_TRUE(running->done());
    return running->done() ? *running->value : T{};
  }
  ActionResult check() { return finish(f.rt.start(check_update(f.shared()))); }
  ActionResult install(bool automatic = false) {
    return finish(f.rt.start(install_launcher_update(f.shared(), automatic)));
  }

  // Takes over just the update fields listed here. Other areas of the returned state hold their
  // defaults, so a test that needs one must add it here or read it through f.state.
  CoordinatorState copy() {
    return f.state([](const CoordinatorState& s) {
      CoordinatorState out;
      out.updates.available_update = s.updates.available_update;
      out.updates.update_checked = s.updates.update_checked;
      out.updates.update_check_failed = s.updates.update_check_failed;
      out.updates.update_checking = s.updates.update_checking;
      out.updates.update_checked_at = s.updates.update_checked_at;
      out.updates.update_installing = s.updates.update_installing;
      out.updates.update_install_failed = s.updates.update_install_failed;
      out.updates.attempted_update = s.updates.attempted_update;
      out.updates.install_count = s.updates.install_count;
      out.updates.next_update_check = s.updates.next_update_check;
      return out;
    });
  }

  CoordinatorFixture f;
  // Shared with the coordinator's config, so answers and gates set after create() still reach the
  // running commands.
  std::shared_ptr<ScriptedUpdater> updater = std::make_shared<ScriptedUpdater>();
};

class UpdateCommands : public ::testing::Test, public UpdateBed {};

// The updater object still exists here but is not handed to the config, which is what makes both
// commands refuse.
class WithoutUpdater : public ::testing::Test, public UpdateBed {
 protected:
  WithoutUpdater() : UpdateBed(false) {}
};

TEST_F(WithoutUpdater, BothCommandsRefuseAtOnceAndChangeNothing) {
  // An unchanged sequence number afterwards shows that no new snapshot was published.
  const auto seq = f.last_snapshot().seq;
  EXPECT_EQ(check(), std::unexpected(core::action_failed_from_str(
                         Action::CheckUpdate, "this build does not update itself")));
  EXPECT_EQ(install(), std::unexpected(update_failed("this build does not update itself")));
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{"CheckUpdate failed: this build does not update itself",
                                      "UpdateLauncher failed: this build does not update itself"}));
  EXPECT_EQ(f.last_snapshot().seq, seq);
  EXPECT_FALSE(f.coordinator().update_check_lock.locked());
  EXPECT_FALSE(f.coordinator().process_lock.locked());
}

// The rows run in order on one coordinator, and each later one depends on the state left by the
// one before: the third logs nothing just because the second already found 1.2.0.
TEST_F(UpdateCommands, ChecksRecordAndLogOnlyWhatChanged) {
  struct Row {
    ScriptedUpdater::CheckAnswer answer;
    ActionResult reply;
    std::vector<std::string> lines;
    std::optional<std::string> update;
    bool checked;
    // Time from the start of the check to the next one: 21600 s (6 hours) after an answer, 1800 s
    // (30 minutes) after a failure.
    std::chrono::seconds next;
  };
  const auto failed = [](std::string text) {
    return ActionResult(std::unexpect,
                        core::action_failed_from_string(Action::CheckUpdate, std::move(text)));
  };
  const std::vector<Row> rows = {
      {std::optional<std::string>(), {}, {"launcher update: none"}, std::nullopt, true, 21600s},
      {std::optional<std::string>("1.2.0"),
       {},
       {"launcher update: 1.2.0 available"},
       "1.2.0",
       true,
       21600s},
      // The same answer again is not news.
      {std::optional<std::string>("1.2.0"), {}, {}, "1.2.0", true, 21600s},
      // A failure keeps the offered version.
      {std::unexpected(std::string("HTTP 500")),
       failed("HTTP 500"),
       {"launcher update: check failed: HTTP 500", "CheckUpdate failed: HTTP 500"},
       "1.2.0",
       false,
       1800s},
      // After a failure, the same answer is news again.
      {std::optional<std::string>("1.2.0"),
       {},
       {"launcher update: 1.2.0 available"},
       "1.2.0",
       true,
       21600s},
  };
  int step = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(step++);
    updater->checks.push_back(row.answer);
    // The check ends without the clock moving, so the next check time can be compared exactly with
    // this moment plus row.next.
    const auto started = f.rt.clock.now();
    EXPECT_EQ(check(), row.reply);
    EXPECT_EQ(f.new_log_lines(), row.lines);
    const auto s = copy();
    EXPECT_EQ(s.updates.available_update, row.update);
    EXPECT_EQ(s.updates.update_checked, row.checked);
    EXPECT_EQ(s.updates.update_check_failed, !row.checked);
    EXPECT_FALSE(s.updates.update_checking);
    // The wall clock stands still through all rows, so this holds for failed checks too and does
    // not show whether they renew the time.
    EXPECT_EQ(s.updates.update_checked_at,
              std::optional<std::uint64_t>(CoordinatorFixture::kStartUnix));
    EXPECT_EQ(s.updates.next_update_check, started + row.next);
    const auto shown = f.last_snapshot().body.launcher;
    EXPECT_EQ(shown.update, row.update);
    EXPECT_EQ(shown.check_failed, !row.checked);
  }
}

TEST_F(UpdateCommands, CheckThatTakesAMinuteFailsAsTimedOut) {
  // No answer is scripted, so the check waits until its limit ends it.
  auto running = f.rt.start(check_update(f.shared()));
  settle();
  EXPECT_TRUE(f.last_snapshot().body.launcher.checking);
  EXPECT_TRUE(f.coordinator().update_check_lock.locked());
  // The limit is hit exactly: at 59.999 s the check still runs, and one more millisecond brings it
  // to 60 s. The settle above lets the wait begin before the clock moves.
  f.rt.advance(60s - 1ms);
  EXPECT_FALSE(running->done());
  f.rt.advance(1ms);
  ASSERT_TRUE(running->done());
  EXPECT_EQ(*running->value,
            std::unexpected(core::action_failed_from_str(Action::CheckUpdate, "timed out")));
  EXPECT_EQ(f.new_log_lines(), (std::vector<std::string>{"launcher update: check failed: timed out",
                                                         "CheckUpdate failed: timed out"}));
  EXPECT_FALSE(f.last_snapshot().body.launcher.checking);
  EXPECT_FALSE(f.coordinator().update_check_lock.locked());
}

// A cancelled check gives the same reply as a successful one, so the state must tell them apart:
// neither checked nor failed is set, no next check is planned, and the lock is free again.
TEST_F(UpdateCommands, CancelDuringACheckRecordsNothingAndAnswersNull) {
  auto running = f.rt.start(check_update(f.shared()));
  settle();
  f.coordinator().cancel.raise();
  settle();
  ASSERT_TRUE(running->done());
  EXPECT_EQ(*running->value, ActionResult{});
  EXPECT_TRUE(f.new_log_lines().empty());
  const auto s = copy();
  EXPECT_FALSE(s.updates.update_checking);
  EXPECT_FALSE(s.updates.update_checked);
  EXPECT_FALSE(s.updates.update_check_failed);
  EXPECT_FALSE(s.updates.next_update_check);
  EXPECT_FALSE(f.coordinator().update_check_lock.locked());
}

// The rows also fix the order of the refusals when several apply: a missing offer comes before the
// running game, and a pending launch comes before it too.
TEST_F(UpdateCommands, RefusalsBeforeTheDownloadPublishNothing) {
  struct Row {
    std::string name;
    bool offered;
    bool pending_launch;
    bool game;
    Problem problem;
  };
  const std::vector<Row> rows = {
      {"nothing offered, even with the game running", false, false, true,
       update_failed("no update found")},
      {"a launch pending and the game running", true, true, true, Problem::AlreadyLaunching{}},
      {"the game running", true, false, true, Problem::Running{}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh bed for each row, so that no offer, pending launch or process list carries over; the
    // fixture's own bed stays unused.
    UpdateBed t;
    if (row.offered) {
      t.offer("1.2.0");
    }
    if (row.pending_launch) {
      t.f.coordinator().with_state(
          [](CoordinatorState& s) { s.game.pending_launch = pending_launch(); });
    }
    if (row.game) {
      t.game_runs();
    }
    // Read after the row's state is set up, so that a snapshot caused by the setup is not taken
    // for one from the install.
    const auto seq = t.f.last_snapshot().seq;
    EXPECT_EQ(t.install(), std::unexpected(row.problem));
    EXPECT_EQ(t.f.new_log_lines(), std::vector<std::string>{"launcher update: not installed: " +
                                                            core::log_form(row.problem)});
    EXPECT_EQ(t.f.last_snapshot().seq, seq);
    const auto s = t.copy();
    EXPECT_FALSE(s.updates.update_installing);
    EXPECT_FALSE(s.updates.attempted_update);
    EXPECT_EQ(s.updates.install_count, 0u);
    EXPECT_TRUE(t.updater->installs_asked.empty());
    EXPECT_FALSE(t.f.coordinator().process_lock.locked());
  }
}

TEST_F(UpdateCommands, UnreadableProcessListRefusesWithoutALine) {
  offer("1.2.0");
  // An empty optional in place of a list makes the listing fail, unlike a list without the game,
  // which would let the install go on.
  f.os.processes->images = std::optional<std::optional<std::vector<std::string>>>(std::nullopt);
  // Starts as true so that a refusal which cleared the flag would be noticed.
  f.coordinator().with_state([](CoordinatorState& s) { s.updates.update_install_failed = true; });
  EXPECT_EQ(install(), std::unexpected(update_failed("could not list running programs")));
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_TRUE(copy().updates.update_install_failed);  // left as it was
  EXPECT_TRUE(updater->installs_asked.empty());
}

TEST_F(UpdateCommands, FailedDownloadAndFailedInstallStepSetInstallFailed) {
  struct Row {
    std::string name;
    // An error fails the download. A string means the download worked and is the text the install
    // step gives back, where an empty one is success; "unused" marks a row in which the step must
    // not run.
    ScriptedUpdater::InstallAnswer answer;
    bool list_fails_after;
    Problem problem;
    bool step_runs;
  };
  const std::vector<Row> rows = {
      {"the download fails", std::unexpected(std::string("signature mismatch")), false,
       update_failed("signature mismatch"), false},
      {"the list fails after the download", std::string("unused"), true,
       update_failed("could not list running programs"), false},
      {"the install step fails", std::string("the installer could not start"), false,
       update_failed("the installer could not start"), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    UpdateBed t;
    t.offer("1.2.0");
    t.updater->installs.push_back(row.answer);
    // The gate holds the download open until it is raised, so the test can look at the state in
    // the middle of an install and change the process list there.
    t.updater->install_gate.emplace();
    auto running = t.f.rt.start(install_launcher_update(t.f.shared(), false));
    t.settle();
    EXPECT_TRUE(t.f.last_snapshot().body.launcher.installing);
    // The count goes up when the download starts, not when the install ends, so failed installs
    // are counted as well.
    EXPECT_EQ(t.copy().updates.install_count, 1u);
    if (row.list_fails_after) {
      // Changed after the first look at the processes has passed, so it is the second look,
      // between download and install step, that fails.
      t.f.os.processes->images =
          std::optional<std::optional<std::vector<std::string>>>(std::nullopt);
    }
    t.updater->install_gate->raise();
    EXPECT_EQ(t.finish(running), std::unexpected(row.problem));
    std::vector<std::string> lines = {"launcher update: downloading 1.2.0"};
    if (row.step_runs) {
      lines.push_back("launcher update: installing 1.2.0");
    }
    lines.push_back(install_failed_line(row.problem));
    EXPECT_EQ(t.f.new_log_lines(), lines);
    EXPECT_EQ(*t.updater->steps_run, row.step_runs ? 1u : 0u);
    const auto s = t.copy();
    EXPECT_FALSE(s.updates.update_installing);
    EXPECT_TRUE(s.updates.update_install_failed);
    // The version counts as attempted even though the install failed, which keeps an automatic
    // install from trying it again.
    EXPECT_EQ(s.updates.attempted_update, "1.2.0");
    const auto shown = t.f.last_snapshot().body.launcher;
    EXPECT_FALSE(shown.installing);
    EXPECT_TRUE(shown.install_failed);
    EXPECT_FALSE(t.f.coordinator().process_lock.locked());
  }
}

// The process list is read again after the download. A game found then ends the install with
// Running and a log line, but unlike a failed listing it leaves update_install_failed false.
TEST_F(UpdateCommands, GameStartedDuringTheDownloadDropsThePackageUnrun) {
  offer("1.2.0");
  updater->installs.push_back(std::string("unused"));
  updater->install_gate.emplace();
  auto running = f.rt.start(install_launcher_update(f.shared(), false));
  settle();
  game_runs();
  updater->install_gate->raise();
  EXPECT_EQ(finish(running), std::unexpected(Problem(Problem::Running{})));
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{"launcher update: downloading 1.2.0",
                                      "launcher update: install failed: Running"}));
  EXPECT_EQ(*updater->steps_run, 0u);
  EXPECT_FALSE(copy().updates.update_install_failed);
  EXPECT_FALSE(copy().updates.update_installing);
}

TEST_F(UpdateCommands, DownloadLongerThan2400SecondsTimesOutAndIgnoresTheCancelSignal) {
  offer("1.2.0");
  auto running = f.rt.start(install_launcher_update(f.shared(), false));
  settle();
  // Raised before the clock moves, so an install that heeded the signal would already be done at
  // 2399.999 s. A check, in contrast, ends on the same signal.
  f.coordinator().cancel.raise();
  f.rt.advance(2400s - 1ms);
  EXPECT_FALSE(running->done());
  f.rt.advance(1ms);
  ASSERT_TRUE(running->done());
  EXPECT_EQ(*running->value, std::unexpected(update_failed("timed out")));
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{"launcher update: downloading 1.2.0",
                                      install_failed_line(update_failed("timed out"))}));
  EXPECT_TRUE(copy().updates.update_install_failed);
}

TEST_F(UpdateCommands, InstallThatThrowsStillEndsTheInstall) {
  offer("1.2.0");
  updater->install_throws = "out of memory";
  updater->install_gate.emplace();
  // Shared with the completion handler, which fills them in later. The separate flag tells an
  // install that has not ended from one that ended without an exception.
  auto thrown = std::make_shared<std::exception_ptr>();
  auto ended = std::make_shared<bool>(false);
  // Spawned directly so that the handler receives the exception itself and the test can go on to
  // look at the state left behind.
  asio::co_spawn(f.rt.io, install_launcher_update(f.shared(), false),
                 [thrown, ended](std::exception_ptr error, const ActionResult&) {
                   *thrown = std::move(error);
                   *ended = true;
                 });
  settle();
  EXPECT_TRUE(f.last_snapshot().body.launcher.installing);
  updater->install_gate->raise();
  settle();
  ASSERT_TRUE(*ended);
  EXPECT_TRUE(*thrown);
  // The exception reaches the caller, yet the cleanup has run: no install is shown as running, the
  // failure is recorded and published, and process_lock is free for the next command.
  const auto s = copy();
  EXPECT_FALSE(s.updates.update_installing);
  EXPECT_TRUE(s.updates.update_install_failed);
  const auto shown = f.last_snapshot().body.launcher;
  EXPECT_FALSE(shown.installing);
  EXPECT_TRUE(shown.install_failed);
  EXPECT_FALSE(f.coordinator().process_lock.locked());
}

TEST_F(UpdateCommands, InstallStepThatReturnsWithoutErrorIsSuccess) {
  offer("1.2.0");
  // An empty text from the install step means no error.
  updater->installs.push_back(std::string());
  EXPECT_EQ(install(), ActionResult{});
  EXPECT_EQ(f.new_log_lines(), (std::vector<std::string>{"launcher update: downloading 1.2.0",
                                                         "launcher update: installing 1.2.0"}));
  EXPECT_EQ(*updater->steps_run, 1u);
  EXPECT_FALSE(copy().updates.update_install_failed);
  EXPECT_EQ(updater->installs_asked, std::vector<std::string>{"1.2.0"});
}

// The three calls follow one another on the same state: refused while the setting is off, tried
// once it is on, then refused again because the failed try left 1.2.0 as the attempted version.
TEST_F(UpdateCommands, AutomaticInstallNeedsACandidateAndSaysSo) {
  offer("1.2.0");
  // Automatic updates are off: called off without a line.
  EXPECT_EQ(install(true), std::unexpected(Problem(Problem::Changed{})));
  EXPECT_TRUE(f.new_log_lines().empty());

  f.coordinator().with_state([](CoordinatorState& s) { s.settings.auto_update = true; });
  updater->installs.push_back(std::unexpected(std::string("HTTP 404")));
  EXPECT_EQ(install(true), std::unexpected(update_failed("HTTP 404")));
  EXPECT_EQ(
      f.new_log_lines(),
      (std::vector<std::string>{"launcher update: downloading 1.2.0 (installs updates by itself)",
                                install_failed_line(update_failed("HTTP 404"))}));
  // The same version is not tried again by itself.
  EXPECT_EQ(install(true), std::unexpected(Problem(Problem::Changed{})));
}

// The first install holds process_lock during its download, so the second waits there and has not
// yet asked the updater for anything. A manual install may repeat an attempted version, so the
// second downloads 1.2.0 again.
TEST_F(UpdateCommands, SecondInstallWaitsForTheFirstAndRetriesTheSameVersion) {
  offer("1.2.0");
  // Answers are used in order: the first install gets the error, the second the empty text that
  // means success.
  updater->installs.push_back(std::unexpected(std::string("HTTP 503")));
  updater->installs.push_back(std::string());
  updater->install_gate.emplace();
  auto first = f.rt.start(install_launcher_update(f.shared(), false));
  settle();
  auto second = f.rt.start(install_launcher_update(f.shared(), false));
  settle();
  EXPECT_EQ(updater->installs_asked.size(), 1u);
  EXPECT_EQ(f.coordinator().process_lock.waiters(), 1u);
  // Raised once for both: the second install passes the open gate without waiting.
  updater->install_gate->raise();
  EXPECT_EQ(finish(first), std::unexpected(update_failed("HTTP 503")));
  EXPECT_EQ(finish(second), ActionResult{});
  EXPECT_EQ(updater->installs_asked, (std::vector<std::string>{"1.2.0", "1.2.0"}));
  EXPECT_EQ(copy().updates.install_count, 2u);
  // The first install failed, so a false flag here shows that the later success cleared it.
  EXPECT_FALSE(copy().updates.update_install_failed);
}

}  // namespace
}  // namespace kovra::runtime
