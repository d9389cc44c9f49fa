/*
 * Checks how a command body becomes a reply and how jobs with a time limit end. Results pass
 * through reply_of, which turns success into null or a value and a problem into its JSON object,
 * while run_command refuses an argument that did not decode before the body starts. The later
 * tests hold pool jobs back and move the clock by hand, so a job can outlast its limit without
 * real waiting. Side effects answer and log under the action they are given; job outcomes keep
 * failure, timeout and cancellation apart.
 */
#include "runtime/actions/command_frame.h"

#include "core/records/command_args.h"
#include "tests/runtime/actions/actions_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;
using runtime::ActionResult;
using runtime::CommandReply;
using runtime::RetryStatus;

TEST(CommandFrame, AnswersNullAValueOrTheProblemsObject) {
  const CommandReply done = runtime::reply_of(ActionResult{});
  EXPECT_TRUE(done.ok);
  EXPECT_TRUE(done.value.is_null());

  const CommandReply value = runtime::reply_of(runtime::ValueResult{core::json::Value("1.2.0")});
  EXPECT_TRUE(value.ok);
  EXPECT_EQ(value.value, core::json::Value("1.2.0"));

  const core::Problem problem =
      core::Problem::ActionFailed{core::Action::SaveSettings, "disk full"};
  const CommandReply refused = runtime::reply_of(ActionResult(std::unexpected(problem)));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, core::problem_to_value(problem));
}

// The refusal is a plain string naming the argument, not a problem object, and it leaves no log
// line.
TEST(CommandFrame, AnArgumentThatDoesNotDecodeRunsNothingAndLogsNothing) {
  ActionsFixture a;
  a.create();
  const auto args = core::json::parse(R"({"on": "yes"})").value();
  bool ran = false;
  // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so this
  // named object must outlive both runs.
  auto body = [&](bool) -> asio::awaitable<ActionResult> {
    ran = true;
    co_return ActionResult{};
  };
  const CommandReply reply =
      a.run(runtime::run_command(core::decode_arg<bool>(args, "set_auto_update", "on"), body));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(reply.ok);
  const auto* text = reply.value.get_if<std::string>();
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text->find("`on`"), std::string::npos);
  EXPECT_TRUE(a.new_lines().empty());

  // The same body with a good argument shows that the first run was stopped by the decoding.
  const auto good = core::json::parse(R"({"on": true})").value();
  const CommandReply answered =
      a.run(runtime::run_command(core::decode_arg<bool>(good, "set_auto_update", "on"), body));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(answered.ok);
}

// A cancelled side effect answers "timed out" too; the caller cannot tell the two apart. Success
// writes no line.
TEST(SideEffectAnswer, EveryOutcomeWithItsLine) {
  struct Row {
    runtime::ActionOutcome outcome;
    std::optional<std::string> detail;  // none: success
  };
  const std::vector<Row> rows = {
      {runtime::ActionOutcome::ok({}), {}},
      {runtime::ActionOutcome::failed("access denied"), "access denied"},
      {runtime::ActionOutcome::timed_out(), "timed out"},
      {runtime::ActionOutcome::cancelled(), "timed out"},
  };
  for (const auto& row : rows) {
    ActionsFixture a;
    a.create();
    const ActionResult result =
        runtime::side_effect_answer(a.c(), core::Action::OpenWorkshop, row.outcome);
    if (!row.detail) {
      EXPECT_TRUE(result.has_value());
      EXPECT_TRUE(a.new_lines().empty());
      continue;
    }
    EXPECT_EQ(result, std::unexpected(core::Problem{
                          core::Problem::ActionFailed{core::Action::OpenWorkshop, *row.detail}}));
    EXPECT_EQ(a.new_lines(), std::vector<std::string>{"OpenWorkshop failed: " + *row.detail});
  }
}

TEST(SideEffect, RunsOnceAndIsNotRepeatedAfterItsLimit) {
  ActionsFixture a;
  a.create();
  // Shared with the job, which is still held in the pool when the command has already answered.
  auto count = std::make_shared<int>(0);
  auto finished = a.start(runtime::run_side_effect(
      a.c(), core::Action::OpenLog,
      [count](const platform::PlatformContext&) -> std::expected<void, std::string> {
        ++*count;
        return {};
      }));
  // Brings the job into the pool, where it stays held; the 20 seconds that follow then pass
  // without it having run.
  a.s.f.rt.drain();
  a.s.f.rt.advance(20s);
  ASSERT_TRUE(finished->done());
  EXPECT_EQ(*finished->value, std::unexpected(core::Problem{core::Problem::ActionFailed{
                                  core::Action::OpenLog, "timed out"}}));
  a.s.settle();  // the late job still runs once, and nothing starts it again
  EXPECT_EQ(*count, 1);
  // The late success changes neither the answer nor the log.
  EXPECT_EQ(a.new_lines(), std::vector<std::string>{"OpenLog failed: timed out"});
}

TEST(JobOutcome, KeepsAFailedJobApartFromOneOutOfTime) {
  // Builds a job that either fails with a text or returns 7.
  const auto job = [](bool fail) {
    return [fail](const platform::PlatformContext&) -> std::expected<int, std::string> {
      if (fail) {
        return std::unexpected(std::string("unreadable"));
      }
      return 7;
    };
  };
  {
    ActionsFixture a;
    a.create();
    const auto outcome = a.run(runtime::run_job_outcome(a.c(), runtime::kReadPolicy, job(false)));
    ASSERT_EQ(outcome.status(), RetryStatus::Ok);
    EXPECT_EQ(outcome.value(), 7);
  }
  {
    ActionsFixture a;
    a.create();
    const auto outcome = a.run(runtime::run_job_outcome(a.c(), runtime::kReadPolicy, job(true)));
    ASSERT_EQ(outcome.status(), RetryStatus::Failed);
    EXPECT_EQ(outcome.error(), "unreadable");
  }
  {
    ActionsFixture a;
    a.create();
    auto finished = a.start(runtime::run_job_outcome(a.c(), runtime::kReadPolicy, job(false)));
    a.s.f.rt.drain();
    // The job has not run, so the passing time alone ends the wait as TimedOut, not Failed.
    a.s.f.rt.advance(10s);
    ASSERT_TRUE(finished->done());
    EXPECT_EQ(finished->value->status(), RetryStatus::TimedOut);
  }
  {
    ActionsFixture a;
    a.create();
    auto finished = a.start(runtime::run_job_outcome(a.c(), runtime::kReadPolicy, job(false)));
    a.s.f.rt.drain();
    // Raised while the job is held and with no time passed, so the outcome can only come from the
    // cancellation.
    a.c()->cancel.raise();
    a.s.f.rt.drain();
    ASSERT_TRUE(finished->done());
    EXPECT_EQ(finished->value->status(), RetryStatus::Cancelled);
  }
}

}  // namespace
}  // namespace kovra::test
