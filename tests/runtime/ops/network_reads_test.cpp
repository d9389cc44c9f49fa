/*
 * Checks how the workshop details read ends when its tool keeps failing and when it is cancelled
 * midway, with the pool and the clock moved by hand.
 */
#include "runtime/ops/network_reads.h"

#include "tests/runtime/ops/ops_fixture.h"

#include <gtest/gtest.h>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

TEST(WorkshopDetailsRead, NoAnswerTwiceIsFailedWithNoAnswerAfterThePause) {
  test::OpsFixture fx;
  int runs = 0;
  fx.os.programs->on_run = [&runs](const platform::Command&) -> std::optional<platform::ToolRun> {
    ++runs;
    return platform::ToolRun{22, ""};  // curl's exit for an HTTP error
  };
  auto r =
      fx.rt.start(retry_fetch_workshop_details(fx.rt.env(), fx.ctx, CancelSignal{}, {"450814997"}));
  fx.rt.drain();
  fx.rt.pool.run_all();
  // The second attempt is queued only after the one second pause, so the pool has to be run again
  // after this step.
  fx.rt.advance(1s);
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value,
            (RetryOutcome<platform::WorkshopDetailsMap, std::string>::failed("no answer")));
  // Jobs take no virtual time, so the outcome's time is the pause alone: 0s + 1s + 0s.
  EXPECT_EQ(r->at, 1s);
  EXPECT_EQ(runs, 2);
}

TEST(WorkshopDetailsRead, CoordinatorSignalRaisedWhileTheJobRunsEndsAtOnce) {
  test::OpsFixture fx;
  CancelSignal cancel;
  auto r = fx.rt.start(retry_fetch_workshop_details(fx.rt.env(), fx.ctx, cancel, {"450814997"}));
  fx.rt.drain();
  // The pool has not been run, so the job is still waiting when the signal ends the operation.
  cancel.raise();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->value->status(), RetryStatus::Cancelled);
  EXPECT_EQ(fx.rt.pool.pending(), 1u);  // the job is not withdrawn
}

}  // namespace
}  // namespace kovra::runtime
