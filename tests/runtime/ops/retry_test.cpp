/*
 * Checks the retry loop, the helpers that run blocking jobs under the same policies, and the
 * failure texts, on a clock that moves only when a test moves it. Scripted cases go through
 * run_case, which plays job ends, sleeps and cancellation in virtual time and records the outcome,
 * its time and the number of jobs. The later tests drive the runtime by hand: a drain lets
 * coroutines go on, run_all carries out queued jobs, and another drain brings results back. Since
 * no real time is involved, outcome times are compared exactly, even at the very instant of a
 * limit.
 */
#include "runtime/ops/retry.h"

#include "runtime/async/waits.h"
#include "tests/support/manual_runtime.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::ManualRuntime;
using Ms = std::chrono::milliseconds;

// What the job of one attempt does, and how long after it reaches the pool.
enum class Act { Ok, Error, Throw, Hang, Drop };
struct Step {
  Act act;
  Ms after{0};
};

// Negative, so it cannot be mistaken for a real cancel time, which counts from the clock's start.
constexpr Ms kBeforeStart{-1};

// One row of the table. The script may hold more steps than the attempts expected: in "attempts 0
// makes one attempt" the second step would succeed, so a wrong extra attempt would turn the
// expected Failed into Ok. The text stays empty for TimedOut and Cancelled, which carry none.
struct RetryCase {
  const char* name;
  RetryPolicy policy;
  std::vector<Step> script;
  std::optional<Ms> cancel_at;  // kBeforeStart: raised before the operation starts
  RetryStatus status;
  std::size_t attempts;  // jobs handed to the pool
  Ms at;                 // virtual time of the outcome
  std::string text;      // the value, or the error of Failed
};

using Result = std::expected<std::string, std::string>;

// An attempt that hands one scripted job to the pool, like the network reads that keep their error.
asio::awaitable<Result> scripted_attempt(async::BlockingPool& pool, Step step, std::size_t number) {
  // The step and number are captured by value because the job can outlive this coroutine: after a
  // time-out the frame is gone while the job still sits in the pool.
  auto job = [step, number]() -> Result {
    switch (step.act) {
      case Act::Ok:
        return fmt::format("value {}", number);
      case Act::Throw:
        throw std::runtime_error(fmt::format("boom {}", number));
      // Error ends here, and so does a Hang job when run_case empties the pool after the outcome
      // has been recorded.
      default:
        return std::unexpected(fmt::format("error {}", number));
    }
  };
  auto r = co_await async::run_job(pool, job);
  // Two layers of error are made one. The outer one is the pool's, for a job that threw or was
  // dropped; the inner one is the job's own. The retry loop thus treats a throw like any other
  // failed attempt.
  if (!r) {
    co_return std::unexpected(r.error());
  }
  co_return *r;
}

// Runs one case: a discrete-event loop over the clock's sleeps, the jobs' scripted ends and the
// cancel time. Everything due at one instant is applied before anything runs.
struct CaseRun {
  // Kept only if the operation never ends, in which case run_case has already recorded a failed
  // expectation.
  RetryOutcome<std::string> outcome = RetryOutcome<std::string>::cancelled();
  std::size_t jobs = 0;
  Ms at{};
  std::size_t sleepers_after = 0;
  std::size_t cancel_waiters_after = 0;
};

CaseRun run_case(const RetryCase& c) {
  ManualRuntime rt;
  CancelSignal cancel;
  // Raised before the operation is made, so it must end without handing over a single job.
  if (c.cancel_at == kBeforeStart) {
    cancel.raise();
  }
  std::size_t calls = 0;
  auto result = rt.start(retry_with_policy(rt.clock, c.policy, cancel, [&] {
    // Attempts count from 1 and script steps from 0. The call to at() throws if the loop makes
    // more attempts than the script provides for.
    const std::size_t number = ++calls;
    return scripted_attempt(rt.pool, c.script.at(number - 1), number);
  }));

  struct Due {
    ManualRuntime::clock_type::time_point at;
    std::size_t job;
    Act act;
  };
  std::vector<Due> dues;
  // The number of jobs already scheduled. An attempt submits exactly one job, so a job's index in
  // the pool is also the index of its step in the script.
  std::size_t noted = 0;
  const auto note_new_jobs = [&] {
    for (; noted < rt.pool.submitted(); ++noted) {
      const Step step = c.script.at(noted);
      // A hanging job gets no due time, so only the limit or a cancel can end the operation while
      // it runs.
      if (step.act != Act::Hang) {
        dues.push_back({rt.clock.now() + step.after, noted, step.act});
      }
    }
  };

  rt.drain();
  note_new_jobs();
  // The guard bounds the loop, so an operation that keeps arming sleeps fails the test and does
  // not hang it.
  for (int guard = 0; guard < 100 && !result->done(); ++guard) {
    // Time jumps to the earliest of the next sleep's end, the next job's end and the cancel time.
    std::optional<ManualRuntime::clock_type::time_point> next = rt.clock.next_deadline();
    for (const auto& d : dues) {
      next = next ? std::min(*next, d.at) : d.at;
    }
    const bool cancel_pending = c.cancel_at && c.cancel_at != kBeforeStart && !cancel.raised();
    const auto cancel_time = rt.clock.start() + c.cancel_at.value_or(Ms{0});
    if (cancel_pending) {
      next = next ? std::min(*next, cancel_time) : cancel_time;
    }
    // Nothing is left that could move the operation on; the expectation after the loop reports it
    // as unfinished.
    if (!next) {
      break;
    }
    const auto now = *next;
    for (auto it = dues.begin(); it != dues.end();) {
      if (it->at <= now) {
        if (it->act == Act::Drop) {
          rt.pool.drop(it->job);
        } else {
          rt.pool.run(it->job);
        }
        it = dues.erase(it);
      } else {
        ++it;
      }
    }
    if (cancel_pending && cancel_time <= now) {
      cancel.raise();
    }
    // The clock moves after the jobs and the cancel, and the drain comes last, so the race finds
    // everything due at this instant ready together. The ties in the table rest on this: at 10s a
    // finished job beats the limit, and a cancel beats both a finished job and the limit.
    rt.clock.advance_to(now);
    rt.drain();
    note_new_jobs();
  }
  EXPECT_TRUE(result->done()) << c.name;
  // Every attempt that began must also have handed its job to the pool.
  EXPECT_EQ(calls, rt.pool.submitted()) << c.name;

  CaseRun run;
  run.jobs = rt.pool.submitted();
  if (result->done()) {
    run.outcome = *result->value;
    run.at = std::chrono::duration_cast<Ms>(result->at);
  }
  // A job left behind still runs to its end; its result goes nowhere.
  rt.pool.run_all();
  rt.drain();
  run.sleepers_after = rt.clock.sleepers();
  run.cancel_waiters_after = cancel.waiters();
  return run;
}

// Limit 10s, pause 5s, two attempts. A failure at 7s would put the second attempt at 12s, past the
// limit. A failure at 5s puts it at exactly 10s, where the limit wins and no second job is
// submitted.
const RetryPolicy kTenFivePause{10s, 5s, 2, false};

// The limit covers the whole operation, pauses included, and does not start again for each
// attempt. With a 1s pause, a failure at 300ms lets the second job start at 1300ms, and its 500ms
// bring the outcome to 1800ms. With a 30s limit, a second attempt that hangs from 3s on still ends
// at 30s.
const RetryCase kCases[] = {
    {"one attempt succeeds", kReadPolicy, {{Act::Ok, 2s}}, {}, RetryStatus::Ok, 1, 2s, "value 1"},
    {"attempts 0 makes one attempt",
     {10s, 0s, 0, false},
     {{Act::Error, 1s}, {Act::Ok, 1s}},
     {},
     RetryStatus::Failed,
     1,
     1s,
     "error 1"},
    {"single shot makes one attempt",
     {10s, 0s, 2, true},
     {{Act::Error, 1s}, {Act::Ok, 1s}},
     {},
     RetryStatus::Failed,
     1,
     1s,
     "error 1"},
    {"second attempt one pause after the failure",
     kWorkshopDetailsPolicy,
     {{Act::Error, 300ms}, {Act::Error, 500ms}},
     {},
     RetryStatus::Failed,
     2,
     1800ms,
     "error 2"},
    {"second attempt succeeds",
     kWorkshopDetailsPolicy,
     {{Act::Error, 300ms}, {Act::Ok, 500ms}},
     {},
     RetryStatus::Ok,
     2,
     1800ms,
     "value 2"},
    {"three attempts without pause",
     {10s, 0s, 3, false},
     {{Act::Error, 1s}, {Act::Error, 1s}, {Act::Ok, 1s}},
     {},
     RetryStatus::Ok,
     3,
     3s,
     "value 3"},
    {"still running at the limit",
     kDocumentPolicy,
     {{Act::Ok, 40s}},
     {},
     RetryStatus::TimedOut,
     1,
     30s,
     ""},
    {"job that never ends", kDocumentPolicy, {{Act::Hang}}, {}, RetryStatus::TimedOut, 1, 30s, ""},
    {"server query limit",
     kServerQueryPolicy,
     {{Act::Ok, 6s}},
     {},
     RetryStatus::TimedOut,
     1,
     5s,
     ""},
    {"limit passes during the pause",
     kTenFivePause,
     {{Act::Error, 7s}, {Act::Ok, 0s}},
     {},
     RetryStatus::TimedOut,
     1,
     10s,
     ""},
    {"pause ends at the limit",
     kTenFivePause,
     {{Act::Error, 5s}, {Act::Ok, 0s}},
     {},
     RetryStatus::TimedOut,
     1,
     10s,
     ""},
    {"second attempt hangs",
     kDocumentPolicy,
     {{Act::Error, 1s}, {Act::Hang}},
     {},
     RetryStatus::TimedOut,
     2,
     30s,
     ""},
    {"job ends at the limit",
     kReadPolicy,
     {{Act::Ok, 10s}},
     {},
     RetryStatus::Ok,
     1,
     10s,
     "value 1"},
    {"last attempt fails at the limit",
     kReadPolicy,
     {{Act::Error, 10s}},
     {},
     RetryStatus::Failed,
     1,
     10s,
     "error 1"},
    {"cancel before the start",
     kReadPolicy,
     {{Act::Ok, 1s}},
     kBeforeStart,
     RetryStatus::Cancelled,
     0,
     0s,
     ""},
    {"cancel while the job runs",
     kReadPolicy,
     {{Act::Ok, 5s}},
     2s,
     RetryStatus::Cancelled,
     1,
     2s,
     ""},
    {"cancel as the job ends", kReadPolicy, {{Act::Ok, 2s}}, 2s, RetryStatus::Cancelled, 1, 2s, ""},
    {"cancel during the pause",
     kDocumentPolicy,
     {{Act::Error, 1s}, {Act::Ok, 0s}},
     2s,
     RetryStatus::Cancelled,
     1,
     2s,
     ""},
    {"cancel at the limit", kReadPolicy, {{Act::Hang}}, 10s, RetryStatus::Cancelled, 1, 10s, ""},
    {"job that throws is a failed attempt",
     kReadPolicy,
     {{Act::Throw, 1s}},
     {},
     RetryStatus::Failed,
     1,
     1s,
     "blocking job failed: boom 1"},
    {"throw, then success",
     kWorkshopDetailsPolicy,
     {{Act::Throw, 500ms}, {Act::Ok, 500ms}},
     {},
     RetryStatus::Ok,
     2,
     2s,
     "value 2"},
    {"job dropped by the pool",
     kReadPolicy,
     {{Act::Drop, 1s}},
     {},
     RetryStatus::Failed,
     1,
     1s,
     std::string(async::kJobDroppedText)},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages, where
// it would otherwise dump raw bytes. It has to stay in the namespace of the type.
void PrintTo(const RetryCase& c, std::ostream* os) {
  *os << c.name;
}

class RetryTable : public testing::TestWithParam<RetryCase> {};

TEST_P(RetryTable, Outcome) {
  const RetryCase& c = GetParam();
  const CaseRun run = run_case(c);
  EXPECT_EQ(run.outcome.status(), c.status);
  EXPECT_EQ(run.jobs, c.attempts);
  EXPECT_EQ(run.at, c.at);
  // The value is read only for Ok and the error only for Failed, since the other outcomes have
  // neither.
  if (c.status == RetryStatus::Ok) {
    EXPECT_EQ(run.outcome.value(), c.text);
  }
  if (c.status == RetryStatus::Failed) {
    EXPECT_EQ(run.outcome.error(), c.text);
  }
  // The race is over: no sleep armed, no wait left on the signal.
  EXPECT_EQ(run.sleepers_after, 0u);
  EXPECT_EQ(run.cancel_waiters_after, 0u);
}

// GoogleTest allows only letters, digits and underscores in these names, so every other character
// becomes an underscore: "throw, then success" turns into "throw__then_success". Names must still
// differ after that. The cast matters because isalnum is undefined for negative char values.
std::string retry_case_name(const testing::TestParamInfo<RetryCase>& param) {
  std::string name = param.param.name;
  std::replace_if(
      name.begin(), name.end(),
      [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RetryTable, testing::ValuesIn(kCases), retry_case_name);

// Pins the policies' numbers, in the order limit, pause, attempts, single shot, so that a changed
// value shows up here.
TEST(RetryPolicies, SixPoliciesOfTheCallSites) {
  EXPECT_EQ(kReadPolicy, (RetryPolicy{10s, 0s, 1, false}));
  EXPECT_EQ(kModScanPolicy, (RetryPolicy{60s, 0s, 1, false}));
  EXPECT_EQ(kSideEffectPolicy, (RetryPolicy{20s, 0s, 1, true}));
  EXPECT_EQ(kWorkshopDetailsPolicy, (RetryPolicy{10s, 1s, 2, false}));
  EXPECT_EQ(kServerQueryPolicy, (RetryPolicy{5s, 0s, 1, false}));
  EXPECT_EQ(kDocumentPolicy, (RetryPolicy{30s, 2s, 2, false}));
  // Zero attempts count as one, and single shot brings any number down to one; otherwise the
  // number stands.
  EXPECT_EQ(effective_attempts({10s, 0s, 0, false}), 1u);
  EXPECT_EQ(effective_attempts({10s, 0s, 2, true}), 1u);
  EXPECT_EQ(effective_attempts({10s, 0s, 3, false}), 3u);
}

// Stands for the platform context that every blocking job receives.
struct FakeContext {
  std::string data_dir;
  int jobs_run = 0;
};

struct BlockingRun {
  ManualRuntime rt;
  std::shared_ptr<FakeContext> ctx = std::make_shared<FakeContext>(FakeContext{"/data", 0});
};

TEST(RunBlocking, GivesTheJobsValueFromItsContext) {
  BlockingRun b;
  auto r = b.rt.start(run_blocking(b.rt.env(), kReadPolicy, b.ctx,
                                   [](FakeContext& ctx) -> std::expected<std::string, std::string> {
                                     ++ctx.jobs_run;
                                     return ctx.data_dir + "/settings.json";
                                   }));
  b.rt.drain();
  b.rt.pool.run_all();
  b.rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, OpResult<std::string>("/data/settings.json"));
  EXPECT_EQ(b.ctx->jobs_run, 1);
}

// How a blocking operation ends without a value.
enum class NoValue { JobFails, JobThrows, JobDropped, JobHangs, CancelledFromOutside };

struct NoValueCase {
  const char* name;
  NoValue end;
  OpFailure failure;
  Ms at;
};

// Rows whose job ends or is dropped at once expect 0s, because the clock has not moved by then.
const NoValueCase kNoValueCases[] = {
    {"failed_job", NoValue::JobFails, OpFailure::failed("no such file"), 0s},
    {"throwing_job", NoValue::JobThrows, OpFailure::failed("blocking job failed: access denied"),
     0s},
    {"dropped_job", NoValue::JobDropped, OpFailure::failed(std::string(async::kJobDroppedText)),
     0s},
    {"limit_passed", NoValue::JobHangs, OpFailure::timed_out(), 10s},
    {"cancelled_from_outside", NoValue::CancelledFromOutside, OpFailure::cancelled(), 3s},
};

void PrintTo(const NoValueCase& c, std::ostream* os) {
  *os << c.name;
}

class RunBlockingNoValue : public testing::TestWithParam<NoValueCase> {};

// Only a limit that passed reads "timed out"; a failed job keeps its text, a cancelled call says
// so.
TEST_P(RunBlockingNoValue, TheFailureKeepsItsKind) {
  const NoValueCase& c = GetParam();
  BlockingRun b;
  const NoValue end = c.end;
  // Only the failing and throwing cases ever run this job. For the others it is dropped or left in
  // the pool.
  auto job = [end](FakeContext&) -> std::expected<int, std::string> {
    if (end == NoValue::JobThrows) {
      throw std::runtime_error("access denied");
    }
    return std::unexpected("no such file");
  };
  std::optional<OpResult<int>> result;
  Ms at{};
  // Started under a slot of the test's own, standing for an enclosing race that gives up.
  asio::cancellation_signal outside;
  asio::co_spawn(
      b.rt.io, run_blocking(b.rt.env(), kReadPolicy, b.ctx, std::move(job)),
      asio::bind_cancellation_slot(outside.slot(), [&](const std::exception_ptr&, OpResult<int> r) {
        result = std::move(r);
        at = std::chrono::duration_cast<Ms>(b.rt.clock.elapsed());
      }));
  b.rt.drain();
  // The job must be waiting before the switch, which runs it, drops it by its index 0 or leaves it
  // while time passes.
  ASSERT_EQ(b.rt.pool.pending(), 1u);
  switch (c.end) {
    case NoValue::JobFails:
    case NoValue::JobThrows:
      b.rt.pool.run_all();
      break;
    case NoValue::JobDropped:
      b.rt.pool.drop(0);
      break;
    case NoValue::JobHangs:
      b.rt.advance(10s);
      break;
    case NoValue::CancelledFromOutside:
      b.rt.advance(3s);
      // An asio coroutine reacts by default to terminal cancellation only, so a weaker type could
      // go unnoticed.
      outside.emit(asio::cancellation_type::terminal);
      break;
  }
  b.rt.drain();
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error(), c.failure);
  EXPECT_EQ(at, c.at);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunBlockingNoValue, testing::ValuesIn(kNoValueCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RunBlocking, AbandonedJobKeepsItsOwnReferenceToTheContext) {
  BlockingRun b;
  auto r = b.rt.start(run_blocking(b.rt.env(), kReadPolicy, b.ctx,
                                   [](FakeContext& ctx) -> std::expected<int, std::string> {
                                     ++ctx.jobs_run;
                                     return 1;
                                   }));
  b.rt.advance(10s);
  ASSERT_TRUE(r->done());
  const std::weak_ptr<FakeContext> watch = b.ctx;
  // Gives up the test's own reference, so the context now lives only through the abandoned job.
  // Without a reference of its own, the job would run on a context that is gone.
  b.ctx.reset();
  EXPECT_FALSE(watch.expired());  // held by the job still in the pool
  EXPECT_TRUE(b.rt.pool.run_next());
  b.rt.drain();
  EXPECT_TRUE(watch.expired());
}

TEST(RunBlocking, EachAttemptIsANewJob) {
  BlockingRun b;
  auto r = b.rt.start(run_blocking(b.rt.env(), kWorkshopDetailsPolicy, b.ctx,
                                   [](FakeContext& ctx) -> std::expected<int, std::string> {
                                     // The counter lives in the shared context and so lasts across
                                     // attempts: the first job sees 1 and fails, the second sees 2
                                     // and returns it.
                                     if (++ctx.jobs_run == 1) {
                                       return std::unexpected("busy");
                                     }
                                     return ctx.jobs_run;
                                   }));
  b.rt.drain();
  b.rt.pool.run_all();
  // Lets the policy's 1s pause pass; the second job is not in the pool before that.
  b.rt.advance(1s);
  b.rt.pool.run_all();
  b.rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, OpResult<int>(2));
  EXPECT_EQ(b.rt.pool.submitted(), 2u);
}

enum class ActionJob { Succeeds, Fails, Throws, Hangs };

struct ActionCase {
  const char* name;
  ActionJob job;
  RetryStatus status;
  std::optional<std::string> text;  // action_failure_text
  Ms at;
};

const ActionCase kActionCases[] = {
    {"succeeds", ActionJob::Succeeds, RetryStatus::Ok, std::nullopt, 0s},
    {"fails", ActionJob::Fails, RetryStatus::Failed, "steam.exe not found", 0s},
    {"throws", ActionJob::Throws, RetryStatus::Failed, "blocking job failed: access denied", 0s},
    {"hangs", ActionJob::Hangs, RetryStatus::TimedOut, "timed out", 20s},
};

void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << c.name;
}

class RunBlockingAction : public testing::TestWithParam<ActionCase> {};

TEST_P(RunBlockingAction, RunsOnceUnderTheSideEffectPolicy) {
  const ActionCase& c = GetParam();
  BlockingRun b;
  const ActionJob kind = c.job;
  auto r = b.rt.start(run_blocking_action(
      b.rt.env(), b.ctx, [kind](FakeContext& ctx) -> std::expected<void, std::string> {
        ++ctx.jobs_run;
        switch (kind) {
          case ActionJob::Fails:
            return std::unexpected("steam.exe not found");
          case ActionJob::Throws:
            throw std::runtime_error("access denied");
          default:
            return {};
        }
      }));
  b.rt.drain();
  if (c.job != ActionJob::Hangs) {
    b.rt.pool.run_all();
  }
  // Goes well past the 20s limit, so a wrong second attempt would have time to appear in the
  // submitted count. The expected times still hold, as r->at keeps the moment of the outcome and
  // not the present time.
  b.rt.advance(60s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->value->status(), c.status);
  EXPECT_EQ(action_failure_text(*r->value), c.text);
  EXPECT_EQ(r->at, c.at);
  EXPECT_EQ(b.rt.pool.submitted(), 1u);
  EXPECT_EQ(b.ctx->jobs_run, c.job == ActionJob::Hangs ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunBlockingAction, testing::ValuesIn(kActionCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The action text does not tell a cancel from a passed limit, unlike OpFailure, which keeps the
// two apart. Success gives no text at all.
TEST(ActionFailureText, CancelledReadsAsTimedOut) {
  EXPECT_EQ(action_failure_text(RetryOutcome<int>::cancelled()),
            std::optional<std::string>("timed out"));
  EXPECT_EQ(action_failure_text(RetryOutcome<int>::ok(1)), std::nullopt);
}

// A network read: asynchronous work on the worker, not a pool job, which must stop with the race.
asio::awaitable<Result> slow_read(async::Clock* clock, Ms takes) {
  co_await clock->sleep_for(takes);
  co_return Result("body");
}

TEST(RetryWithPolicy, AbandonedAsynchronousAttemptStopsWithTheOperation) {
  ManualRuntime rt;
  CancelSignal cancel;
  auto r = rt.start(retry_with_policy(rt.clock, kServerQueryPolicy, cancel,
                                      [&rt] { return slow_read(&rt.clock, 60s); }));
  // The limit passes at 5s while the read would sleep until 60s. If the abandoned attempt were
  // left running, its sleep would still be counted on the clock.
  rt.advance(5s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->value->status(), RetryStatus::TimedOut);
  EXPECT_EQ(rt.clock.sleepers(), 0u);
}

TEST(RetryWithPolicy, CancelledFromAnEnclosingRaceEndsWithTheRace) {
  ManualRuntime rt;
  CancelSignal outer;
  CancelSignal inner;
  // The outer limit of 3s passes long before the inner one of 30s, and neither signal is raised.
  // The inner operation is thus stopped purely by losing the enclosing race, and it must take its
  // sleep and its wait on the inner signal with it.
  auto r = rt.start(async::run_or_cancel(rt.clock, outer, 3s,
                                         retry_with_policy(rt.clock, kDocumentPolicy, inner, [&rt] {
                                           return scripted_attempt(rt.pool, {Act::Hang}, 1);
                                         })));
  rt.advance(3s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->value->kind(), async::Raced<RetryOutcome<std::string>>::Kind::TimedOut);
  rt.drain();
  EXPECT_EQ(rt.clock.sleepers(), 0u);
  EXPECT_EQ(inner.waiters(), 0u);
  EXPECT_EQ(rt.pool.pending(), 1u);  // the job itself is never withdrawn
}

}  // namespace
}  // namespace kovra::runtime
