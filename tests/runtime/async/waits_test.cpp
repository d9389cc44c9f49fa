/*
 * Checks the races and joins that loops and operations wait with. A test starts a wait on the
 * manual runtime, moves the clock, raises or signals, drains the queue, and then reads the result
 * and the instant it ended. Sleepers or waiters that remain afterwards would mean that a losing
 * branch was not stopped. Where two branches are ready in the same instant, the test repeats over
 * a range of seeds and expects to see both winners.
 */
#include "runtime/async/waits.h"

#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace kovra::runtime::async {
namespace {

using namespace std::chrono_literals;
using test::ManualRuntime;

// A loop's wait between two rounds, with the coordinator's three things to wait for.
class WaitRound : public testing::Test {
 protected:
  std::shared_ptr<test::Finished<WaitResult>> start_wait(Clock::duration period = 3s) {
    return rt.start(wait_round(rt.clock, cancel, period, wake));
  }
  // Nothing of the race is left behind: no sleep, no wait on either signal.
  void expect_race_over() {
    EXPECT_EQ(rt.clock.sleepers(), 0u);
    EXPECT_EQ(cancel.waiters(), 0u);
    EXPECT_EQ(wake.waiters(), 0u);
  }

  ManualRuntime rt;
  CancelSignal cancel;
  WakeSignal wake;
};

TEST_F(WaitRound, SleepsThePeriod) {
  auto r = start_wait();
  // One millisecond short of the 3s period the wait must still hold; the next millisecond ends it.
  rt.advance(2999ms);
  EXPECT_FALSE(r->done());
  rt.advance(1ms);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, WaitResult::Slept);
  EXPECT_EQ(r->at, 3s);
  expect_race_over();
}

TEST_F(WaitRound, WakeGivenDuringTheRoundEndsTheWaitAtOnce) {
  wake.signal();
  auto r = start_wait();
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, WaitResult::Woken);
  EXPECT_EQ(r->at, 0s);
  EXPECT_FALSE(wake.pending());
  // The wake was pending before the wait began, so the race ends before it arms a sleep.
  EXPECT_EQ(rt.clock.sleeps_started(), 0u);
}

TEST_F(WaitRound, WakeDuringTheWait) {
  auto r = start_wait();
  rt.advance(1s);
  wake.signal();
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, WaitResult::Woken);
  EXPECT_EQ(r->at, 1s);
  EXPECT_FALSE(wake.pending());
  expect_race_over();
}

TEST_F(WaitRound, TwoWakesWhileBusyWakeTheLoopOnce) {
  wake.signal();
  // A wake is a flag and not a count: the second signal adds nothing, the first wait takes the
  // flag, and the second wait sleeps its full 3s.
  wake.signal();
  auto first = start_wait();
  rt.drain();
  EXPECT_EQ(*first->value, WaitResult::Woken);
  auto second = start_wait();
  rt.advance(3s);
  ASSERT_TRUE(second->done());
  EXPECT_EQ(*second->value, WaitResult::Slept);
  EXPECT_EQ(second->at, 3s);
}

TEST_F(WaitRound, RaisedSignalEndsTheWaitWithoutArmingATimer) {
  cancel.raise();
  auto r = start_wait();
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, WaitResult::Cancelled);
  EXPECT_EQ(rt.clock.sleeps_started(), 0u);
  expect_race_over();
}

TEST_F(WaitRound, RaiseDuringTheWaitEndsItAndDisarmsTheRest) {
  // With a period of an hour the timer cannot be what ends the wait at 2s.
  auto r = start_wait(3600s);
  rt.advance(2s);
  cancel.raise();
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, WaitResult::Cancelled);
  EXPECT_EQ(r->at, 2s);
  expect_race_over();
}

TEST_F(WaitRound, ReadyBranchesAreChosenFairlyAndAnUnchosenWakeStays) {
  std::set<WaitResult> seen;
  for (std::uint32_t seed = 1; seed <= 32; ++seed) {
    // The seed drives the choice among branches that are ready together, so the 32 runs differ
    // from each other but can be repeated.
    detail::seed_random_start(seed);
    ManualRuntime run;
    CancelSignal raised;
    WakeSignal pending;
    raised.raise();
    pending.signal();
    auto r = run.start(wait_round(run.clock, raised, 3s, pending));
    run.drain();
    ASSERT_TRUE(r->done());
    seen.insert(*r->value);
    // A wake is taken only by the wait that reports it.
    EXPECT_EQ(pending.pending(), *r->value != WaitResult::Woken);
  }
  // Both outcomes must turn up within the 32 runs; a race that preferred one branch would leave a
  // single entry in the set.
  EXPECT_EQ(seen, (std::set<WaitResult>{WaitResult::Cancelled, WaitResult::Woken}));
}

TEST_F(WaitRound, WakeInTheSameInstantAsThePeriodIsNeverLost) {
  std::set<WaitResult> seen;
  for (std::uint32_t seed = 1; seed <= 32; ++seed) {
    detail::seed_random_start(seed);
    ManualRuntime run;
    CancelSignal never;
    WakeSignal w;
    auto first = run.start(wait_round(run.clock, never, 3s, w));
    run.drain();
    w.signal();
    // Moves the clock with no drain since the signal, so the wake and the end of the period are
    // both ready when the wait runs next.
    run.clock.advance(3s);
    run.drain();
    ASSERT_TRUE(first->done()) << "seed " << seed;
    seen.insert(*first->value);
    // Slept: the wake is still there, so the next wait returns at once; Woken took it.
    auto second = run.start(wait_round(run.clock, never, 3s, w));
    run.drain();
    EXPECT_EQ(second->done(), *first->value == WaitResult::Slept);
    // A second wait that found no wake sleeps out its 3s here; one that had already ended is not
    // changed by the advance.
    run.advance(3s);
    ASSERT_TRUE(second->done());
    EXPECT_EQ(*second->value,
              *first->value == WaitResult::Slept ? WaitResult::Woken : WaitResult::Slept);
  }
  EXPECT_EQ(seen, (std::set<WaitResult>{WaitResult::Slept, WaitResult::Woken}));
}

// The loop's wait keeps its own copy of the wake: the object the wait was handed may go (the
// owner moved or rebuilt it) and a wake through another copy still ends the wait.
TEST_F(WaitRound, WaitOutlivesTheWakeSignalItWasGiven) {
  auto given = std::make_unique<WakeSignal>(wake);
  auto r = rt.start(wait_round(rt.clock, cancel, 3s, *given));
  rt.drain();
  given.reset();
  rt.advance(1s);
  wake.signal();
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, WaitResult::Woken);
  EXPECT_FALSE(wake.pending());
  expect_race_over();
}

TEST(SleepOrCancel, SleepsThePeriodOrEndsOnTheSignal) {
  ManualRuntime rt;
  CancelSignal cancel;
  auto slept = rt.start(sleep_or_cancel(rt.clock, cancel, 5s));
  auto watch = rt.start(mods_watch_wait(rt.clock, cancel, 30s));
  rt.advance(5s);
  ASSERT_TRUE(slept->done());
  EXPECT_EQ(*slept->value, WaitResult::Slept);
  EXPECT_EQ(slept->at, 5s);
  EXPECT_FALSE(watch->done());
  // Brings the clock to 6s, far short of the 30s of the watch, so only the raise can end it.
  rt.advance(1s);
  cancel.raise();
  rt.drain();
  ASSERT_TRUE(watch->done());
  EXPECT_EQ(*watch->value, WaitResult::Cancelled);
  EXPECT_EQ(watch->at, 6s);
  EXPECT_EQ(rt.clock.sleepers(), 0u);

  // The earlier waits have already added to this count, so the late one is checked by difference:
  // with the signal raised it must arm no sleep.
  const auto sleeps_before = rt.clock.sleeps_started();
  auto late = rt.start(sleep_or_cancel(rt.clock, cancel, 5s));
  rt.drain();
  EXPECT_EQ(*late->value, WaitResult::Cancelled);
  EXPECT_EQ(rt.clock.sleeps_started(), sleeps_before);
}

// An operation of known length for the races and joins: it gives the value once the duration has
// passed on the clock.
template <class T>
asio::awaitable<T> after(Clock* clock, Clock::duration d, T value) {
  co_await clock->sleep_for(d);
  co_return value;
}

// An awaitable does not run until it is awaited, so building one as an argument leaves the flag
// alone; the flag shows that a race really started the operation.
asio::awaitable<int> note_start(bool* started, int value) {
  *started = true;
  co_return value;
}

using RacedInt = Raced<int>;

// One race: an operation of length op_takes against a limit and, if cancel_at is set, a raise at
// that time. The last two fields are the expected outcome and the instant it is reached. A 10s
// operation with a 5s limit and a raise at 2s is Cancelled at 2s; without the raise it is TimedOut
// at 5s.
struct RunOrCancelCase {
  const char* name;
  Clock::duration op_takes;
  Clock::duration limit;
  std::optional<Clock::duration> cancel_at;
  RacedInt::Kind kind;
  Clock::duration at;
};

class RunOrCancel : public testing::TestWithParam<RunOrCancelCase> {};

TEST_P(RunOrCancel, FirstToEndDecides) {
  const auto& c = GetParam();
  ManualRuntime rt;
  CancelSignal cancel;
  auto r = rt.start(run_or_cancel(rt.clock, cancel, c.limit, after(&rt.clock, c.op_takes, 7)));
  if (c.cancel_at) {
    rt.advance(*c.cancel_at);
    cancel.raise();
  }
  // Goes past every length and limit in the table, so each case has ended; r->at still tells when
  // that happened.
  rt.advance(60s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->value->kind(), c.kind);
  EXPECT_EQ(r->at, c.at);
  if (c.kind == RacedInt::Kind::Value) {
    EXPECT_EQ(r->value->get(), 7);
  }
  // The losing operation was stopped, not left sleeping.
  EXPECT_EQ(rt.clock.sleepers(), 0u);
}

const RunOrCancelCase kRunOrCancelCases[] = {
    {"value", 1s, 5s, {}, RacedInt::Kind::Value, 1s},
    {"limit", 10s, 5s, {}, RacedInt::Kind::TimedOut, 5s},
    {"cancel", 10s, 5s, 2s, RacedInt::Kind::Cancelled, 2s},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunOrCancel, testing::ValuesIn(kRunOrCancelCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RunOrCancelStart, RaisedSignalDoesNotStartTheOperation) {
  ManualRuntime rt;
  CancelSignal cancel;
  cancel.raise();
  bool started = false;
  auto r = rt.start(run_or_cancel(rt.clock, cancel, 5s, note_start(&started, 1)));
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->value->kind(), RacedInt::Kind::Cancelled);
  EXPECT_FALSE(started);
}

TEST(RunOrCancelStart, ValueAndLimitInOneInstantAreChosenFairly) {
  std::set<RacedInt::Kind> seen;
  for (std::uint32_t seed = 1; seed <= 32; ++seed) {
    detail::seed_random_start(seed);
    ManualRuntime rt;
    CancelSignal cancel;
    auto r = rt.start(run_or_cancel(rt.clock, cancel, 5s, after(&rt.clock, 5s, 7)));
    rt.drain();
    // The operation and the limit both fall due at 5s in this one step, so either may win.
    rt.clock.advance(5s);
    rt.drain();
    ASSERT_TRUE(r->done());
    seen.insert(r->value->kind());
  }
  EXPECT_EQ(seen, (std::set<RacedInt::Kind>{RacedInt::Kind::Value, RacedInt::Kind::TimedOut}));
}

TEST(Join, PairGivesBothResultsWhateverOrderTheyEndIn) {
  ManualRuntime rt;
  // The second member ends at 1s and the first at 2s. The results still come in argument order,
  // and the pair ends with the slower member.
  auto r = rt.start(join_pair(after(&rt.clock, 2s, std::string("document")),
                              after(&rt.clock, 1s, std::string("signature"))));
  rt.advance(1s);
  EXPECT_FALSE(r->done());
  rt.advance(1s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->at, 2s);
  EXPECT_EQ(r->value->first, "document");
  EXPECT_EQ(r->value->second, "signature");
}

asio::awaitable<void> count_after(Clock* clock, Clock::duration d, int* count) {
  co_await clock->sleep_for(d);
  ++*count;
}

TEST(Join, ListEndsWhenEveryMemberHasEnded) {
  ManualRuntime rt;
  int count = 0;
  std::vector<asio::awaitable<void>> loops;
  // The members end at 1s, 2s and so on to 9s, so after 8s eight have counted and the list still
  // waits for the last.
  for (int i = 1; i <= 9; ++i) {
    loops.push_back(count_after(&rt.clock, std::chrono::seconds(i), &count));
  }
  // The list is passed as a parameter, which the coroutine frame keeps. A capture would belong to
  // the temporary lambda, which is gone before the coroutine ends.
  auto r = rt.start([](std::vector<asio::awaitable<void>> all) -> asio::awaitable<bool> {
    co_await join_all(std::move(all));
    co_return true;
  }(std::move(loops)));
  rt.advance(8s);
  EXPECT_FALSE(r->done());
  EXPECT_EQ(count, 8);
  rt.advance(1s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(count, 9);
  EXPECT_EQ(r->at, 9s);
}

TEST(Join, SixProbesOrTheCancelSignal) {
  ManualRuntime rt;
  CancelSignal cancel;
  // Builds new awaitables on each call, because an awaitable can be awaited only once and two runs
  // need the same six probes.
  auto probes = [&] {
    return join_all(after(&rt.clock, 1s, 1), after(&rt.clock, 2s, 2), after(&rt.clock, 3s, 3),
                    after(&rt.clock, 4s, std::string("4")), after(&rt.clock, 5s, 5.0),
                    after(&rt.clock, 6s, true));
  };
  auto done = rt.start(until_cancelled(cancel, probes()));
  rt.advance(6s);
  ASSERT_TRUE(done->done());
  ASSERT_TRUE(done->value->has_value());
  // Two optionals are unwrapped: the outer one is filled when the task ends, the inner one is
  // empty when the signal ended the wait. The tuple inside keeps the argument order, whatever the
  // types.
  EXPECT_EQ(std::get<3>(**done->value), "4");
  EXPECT_TRUE(std::get<5>(**done->value));

  auto stopped = rt.start(until_cancelled(cancel, probes()));
  // The second run starts at 6s, so the raise comes at 8.5s on the clock. The probes of 1s and 2s
  // have ended by then, and the other four still sleep.
  rt.advance(2500ms);
  cancel.raise();
  rt.drain();
  ASSERT_TRUE(stopped->done());
  EXPECT_FALSE(stopped->value->has_value());
  EXPECT_EQ(stopped->at, 8500ms);
  // The join passed the cancellation on to the probes that still ran.
  EXPECT_EQ(rt.clock.sleepers(), 0u);
}

TEST(Join, CancelledFromOutsideStillWaitsForItsMembers) {
  ManualRuntime rt;
  CancelSignal cancel;
  // Both members would sleep until 5s, but the limit ends the race at 1s. The cancelled join must
  // take its members down with it, so no sleeper may remain.
  auto r = rt.start(run_or_cancel(rt.clock, cancel, 1s,
                                  join_pair(after(&rt.clock, 5s, 1), after(&rt.clock, 5s, 2))));
  rt.advance(1s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->value->kind(), (Raced<std::pair<int, int>>::Kind::TimedOut));
  rt.drain();
  EXPECT_EQ(rt.clock.sleepers(), 0u);
}

}  // namespace
}  // namespace kovra::runtime::async
