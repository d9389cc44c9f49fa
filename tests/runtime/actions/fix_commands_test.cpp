/*
 * Drives fix_as_admin and check_connection with faked elevation, a pool whose jobs are held until
 * a test runs them, and a clock moved by hand. A fix takes the process-wide flag, runs as a pool
 * job, logs its outcome and, when it was done or had nothing to do, runs the checkup before it
 * answers. The flag is held until that checkup ends, or until an unfinished elevated process does.
 * The relay command shares the flag, so the tests use it to see whether a second action is
 * refused.
 */
#include "runtime/actions/fix_commands.h"

#include "runtime/actions/battleye_relay.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/actions/command_driver.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::Problem;
using platform::ElevatedRun;

// The problem a fix answers with, also when it is refused as busy.
Problem fix_failed(std::string detail) {
  return Problem{Problem::ActionFailed{core::Action::FixAsAdmin, std::move(detail)}};
}

// An elevated process that has ended by the time anyone waits for it.
class EndedProcess final : public platform::ElevatedProcess {
 public:
  void wait() override { ++waits; }
  // Shows that the waiter job really waited for this process, and did so once.
  int waits = 0;
};

class FixCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    end_admin_action();
    // Written before create(), as is the probe address below, so the coordinator starts with both.
    f.write("servers.json", R"({"servers": []})");
    // Unreachable: the checkup's Steam probe fails at once and never leaves this machine.
    f.config.steam_web_api_url = "https://127.0.0.1:1";
  }
  // The flag is process-wide: an unfinished run of one test must not refuse the next.
  void TearDown() override { end_admin_action(); }

  void elevated(ElevatedRun run) {
    f.os.elevation->on_run = [run](const test::ElevatedCall&) { return run; };
  }
  ActionResult fix(core::Fix which) { return test::run_to_end(f, fix_as_admin(f.shared(), which)); }
  // Empty means that no checkup has been started, which is how the tests tell a skipped checkup
  // from a finished one.
  std::optional<core::Checkup> checkup() {
    return f.state([](const CoordinatorState& s) { return network_area(s).checkup; });
  }

  test::CoordinatorFixture f;
};

// Declined answers success like Done but runs no checkup, because nothing was changed. A timeout
// without a process leaves the flag set, since there is no process whose end could release it.
TEST_F(FixCommands, EachOutcomeLogsOneFixLineAndAnswersAsItsRowSays) {
  struct Case {
    std::string name;
    ElevatedRun run;
    std::string line;
    ActionResult answer;
    bool checkup_after;
    bool flag_after;
  };
  const std::vector<Case> cases = {
      {"done",
       {ElevatedRun::Exited{0}},
       "fix Clock with administrator rights: Done",
       {},
       true,
       false},
      {"declined",
       {ElevatedRun::Declined{}},
       "fix Clock with administrator rights: Declined",
       {},
       false,
       false},
      {"failed",
       {ElevatedRun::Exited{5}},
       "fix Clock with administrator rights: Failed(\"cmd.exe exit code 5\")",
       std::unexpected(fix_failed("cmd.exe exit code 5")),
       false,
       false},
      {"unfinished without a process",
       {ElevatedRun::TimedOut{}},
       "fix Clock with administrator rights: Unfinished(\"cmd.exe timed out\")",
       std::unexpected(fix_failed("cmd.exe timed out")),
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CoordinatorFixture fresh;
    fresh.write("servers.json", R"({"servers": []})");
    fresh.config.steam_web_api_url = "https://127.0.0.1:1";
    // The outcome is copied into the lambda, so the fake does not depend on the table row.
    fresh.os.elevation->on_run = [run = c.run](const test::ElevatedCall&) { return run; };
    fresh.create();
    (void)fresh.new_log_lines();
    const ActionResult answer =
        test::run_to_end(fresh, fix_as_admin(fresh.shared(), core::Fix::Clock));
    EXPECT_EQ(answer, c.answer);
    const auto lines = fresh.new_log_lines();
    ASSERT_FALSE(lines.empty());
    // The fix line comes first; after a good fix the checkup adds one of its own, which makes two.
    EXPECT_EQ(lines.front(), c.line);
    // The fix line is the only record of a failure: no "FixAsAdmin failed" line.
    EXPECT_EQ(lines.size(), c.checkup_after ? 2u : 1u);
    EXPECT_EQ(
        fresh.state([](const CoordinatorState& s) { return network_area(s).checkup.has_value(); }),
        c.checkup_after);
    EXPECT_EQ(admin_action_running(), c.flag_after);
    // The unfinished row leaves the flag set, so it is cleared here by hand.
    end_admin_action();
  }
}

// Having no game is no failure for this fix: it logs NoGame, answers success and still brings the
// checkup to Done.
TEST_F(FixCommands, APlainFixHasNoAdministratorSuffixAndNoGameStillRerunsTheCheckup) {
  f.create();
  (void)f.new_log_lines();
  ASSERT_TRUE(fix(core::Fix::ForeignDlls));
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "fix ForeignDlls: NoGame");
  ASSERT_TRUE(checkup());
  EXPECT_EQ(checkup()->phase, core::CheckupPhase::Done);
  EXPECT_FALSE(admin_action_running());
}

// With nothing to repair, the elevated run is skipped, so the user sees no prompt, yet the checkup
// is still refreshed.
TEST_F(FixCommands, NothingToFixStillRerunsTheCheckupWithoutAPrompt) {
  f.create();
  (void)f.new_log_lines();
  ASSERT_TRUE(fix(core::Fix::BattleyeService));
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "fix BattleyeService with administrator rights: Nothing");
  EXPECT_TRUE(f.os.elevation->calls().empty());
  ASSERT_TRUE(checkup());
  EXPECT_EQ(checkup()->phase, core::CheckupPhase::Done);
}

TEST_F(FixCommands, TheFlagIsHeldThroughTheCheckupThatFollows) {
  f.create();
  // Started without being driven to its end, so the test can stop between the fix and its checkup.
  auto run = f.rt.start(fix_as_admin(f.shared(), core::Fix::Clock));
  f.rt.drain();
  ASSERT_TRUE(f.rt.pool.run_next());  // the fix itself
  f.rt.drain();
  ASSERT_TRUE(checkup());
  // The fix has ended and the checkup's jobs are held, which is the moment when a flag released
  // too early would show.
  EXPECT_EQ(checkup()->phase, core::CheckupPhase::Running);
  EXPECT_TRUE(admin_action_running());
  // The refusal comes while handlers are drained, before the driver would run a held job, so the
  // checkup stays Running meanwhile.
  const ActionResult relay = test::run_to_end(f, set_battleye_relay(f.shared(), false));
  EXPECT_EQ(relay, std::unexpected(fix_failed(std::string(kAdminActionBusy))));
  test::drive_to_end(f, *run);
  EXPECT_TRUE(*run->value);
  EXPECT_FALSE(admin_action_running());
}

// Once the fix itself has succeeded, the answer is that of the checkup: the problem names
// CheckConnection rather than FixAsAdmin, while the log keeps its one Done line.
TEST_F(FixCommands, ACheckupOutOfTimeAfterAGoodFixAnswersItsTimeOut) {
  f.create();
  (void)f.new_log_lines();
  auto run = f.rt.start(fix_as_admin(f.shared(), core::Fix::Clock));
  f.rt.drain();
  ASSERT_TRUE(f.rt.pool.run_next());
  f.rt.drain();
  f.rt.advance(60s);  // the probes' jobs stay held
  ASSERT_TRUE(run->done());
  EXPECT_EQ(
      *run->value,
      std::unexpected(Problem{Problem::ActionFailed{core::Action::CheckConnection, "timed out"}}));
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"fix Clock with administrator rights: Done"});
  EXPECT_FALSE(admin_action_running());
  // Lets the late probe jobs finish after the command has answered, before the fixture goes away.
  f.rt.pool.run_all();
  f.rt.drain();
}

// Answering null would tell the player the fix was done although nothing ran.
TEST_F(FixCommands, WhileAnotherElevatedActionRunsTheFixIsRefusedAsBusyAndNothingRuns) {
  f.create();
  (void)f.new_log_lines();
  auto held = begin_admin_action();
  ASSERT_TRUE(held);
  EXPECT_EQ(fix(core::Fix::Clock), std::unexpected(fix_failed(std::string(kAdminActionBusy))));
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_TRUE(f.os.elevation->calls().empty());
  // A refused fix must not start a checkup either.
  EXPECT_FALSE(checkup());
  // The flag still belongs to the first holder; the refusal does not release it.
  EXPECT_TRUE(admin_action_running());
}

// The first fix times out but hands over its process, so the flag outlives the answer. Another fix
// and the relay command are both refused until the waiter job has seen the process end.
TEST_F(FixCommands, AnUnfinishedRunKeepsTheFlagUntilItsProcessEnds) {
  auto process = std::make_shared<EndedProcess>();
  elevated({ElevatedRun::TimedOut{process}});
  f.create();
  const ActionResult first = fix(core::Fix::Clock);
  EXPECT_FALSE(first);
  EXPECT_TRUE(admin_action_running());
  (void)f.new_log_lines();
  EXPECT_EQ(fix(core::Fix::DnsCache), std::unexpected(fix_failed(std::string(kAdminActionBusy))));
  EXPECT_TRUE(f.new_log_lines().empty());
  const ActionResult relay = test::run_to_end(f, set_battleye_relay(f.shared(), true));
  EXPECT_EQ(relay, std::unexpected(fix_failed(std::string(kAdminActionBusy))));

  // The waiter for the elevated process is the one job left.
  ASSERT_EQ(f.rt.pool.pending(), 1u);
  // Runs the waiter: wait() returns at once and the flag is released.
  f.rt.pool.run_all();
  EXPECT_EQ(process->waits, 1);
  EXPECT_FALSE(admin_action_running());
}

// The pool discards the job without running it. The body must still wake up, answer a failure and
// free the flag instead of waiting forever.
TEST_F(FixCommands, APoolThatDropsTheFixAnswersItsTextAsAFailure) {
  f.create();
  (void)f.new_log_lines();
  auto run = f.rt.start(fix_as_admin(f.shared(), core::Fix::Clock));
  f.rt.drain();
  ASSERT_EQ(f.rt.pool.held().size(), 1u);
  ASSERT_TRUE(f.rt.pool.drop(f.rt.pool.held().front()));
  f.rt.drain();
  ASSERT_TRUE(run->done());
  ASSERT_FALSE(*run->value);
  // Looks at the action alone, since the detail is the pool's own text; the log line is compared
  // by its beginning for the same reason.
  const auto* failed = std::get_if<Problem::ActionFailed>(&run->value->error().value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->action, core::Action::FixAsAdmin);
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("fix Clock with administrator rights: Failed(")) << lines[0];
  EXPECT_FALSE(admin_action_running());
}

// The checkup can also be run by itself, without a fix before it.
TEST_F(FixCommands, CheckConnectionAnswersTheCheckupAndNothingMore) {
  f.create();
  const ActionResult answer = test::run_to_end(f, check_connection(f.shared()));
  EXPECT_TRUE(answer);
  ASSERT_TRUE(checkup());
  EXPECT_EQ(checkup()->phase, core::CheckupPhase::Done);
}

}  // namespace
}  // namespace kovra::runtime
