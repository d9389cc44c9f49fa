#include "runtime/async/blocking_pool.h"

#include "runtime/async/waits.h"
#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>
#include <asio/bind_executor.hpp>
#include <asio/detached.hpp>

#include <future>
#include <stdexcept>
#include <thread>

namespace kovra::runtime::async {
namespace {

using namespace std::chrono_literals;
using test::ManualRuntime;

template <class T>
asio::awaitable<void> store(asio::awaitable<T> op, std::optional<T>* out) {
  out->emplace(co_await std::move(op));
}

TEST(ThreadBlockingPool, RunsTheJobOffTheAsynchronousWorker) {
  asio::io_context io;
  ThreadBlockingPool pool(1, 2);
  std::optional<JobResult<std::thread::id>> ran_on;
  asio::co_spawn(io, store(run_job(pool, [] { return std::this_thread::get_id(); }), &ran_on),
                 asio::detached);
  io.run();  // returns once the job's result has come back
  ASSERT_TRUE(ran_on && ran_on->has_value());
  EXPECT_NE(**ran_on, std::this_thread::get_id());
}

// Work at rest hands the pool one job after another, each when the last one's result has come
// back, while the thread that ran it may not yet be waiting for the next: none of it may start a
// thread.
TEST(ThreadBlockingPool, KeepsTheThreadsItStartedWithAcrossJobsOneAfterAnother) {
  asio::io_context io;
  ThreadBlockingPool pool(2, 64);
  const std::size_t at_start = pool.threads();
  int ran = 0;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        for (int i = 0; i < 200; ++i) {
          auto result = co_await run_job(pool, [] { return 1; });
          ran += result.value_or(0);
        }
      },
      asio::detached);
  io.run();
  EXPECT_EQ(ran, 200);
  EXPECT_EQ(at_start, 2u);
  EXPECT_EQ(pool.threads(), 2u);
}

// A job's captures end on its thread after its result has gone back. The job its waiter submits
// then must not start a thread: the one still ending the last job counts as free.
TEST(ThreadBlockingPool, AThreadEndingItsLastJobCountsAsFree) {
  // Held until the gate opens, so that the first job's thread is still ending it when the next
  // job comes. A moved-from one holds nothing.
  struct HeldCapture {
    explicit HeldCapture(std::shared_future<void> gate) : open(std::move(gate)) {}
    HeldCapture(const HeldCapture&) = delete;
    HeldCapture(HeldCapture&&) noexcept = default;
    ~HeldCapture() {
      if (open.valid())
        open.wait();
    }
    std::shared_future<void> open;
  };
  asio::io_context io;
  ThreadBlockingPool pool(1, 64);
  std::promise<void> gate;
  std::optional<JobResult<int>> first;
  std::optional<JobResult<int>> second;
  std::size_t threads_with_the_second = 0;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        first =
            co_await run_job(pool, [held = HeldCapture{gate.get_future().share()}] { return 1; });
        async_run_job(
            pool, [] { return 2; },
            asio::bind_executor(
                io, [&](asio::error_code, JobResult<int> result) { second = std::move(result); }));
        threads_with_the_second = pool.threads();
        gate.set_value();
      },
      asio::detached);
  io.run();
  EXPECT_EQ(first, JobResult<int>(1));
  EXPECT_EQ(second, JobResult<int>(2));
  EXPECT_EQ(threads_with_the_second, 1u);
}

// A job that overran its caller's deadline still holds its thread; with every kept thread held so,
// the next job gets a thread of its own and its result comes back while they hang.
TEST(ThreadBlockingPool, AJobAfterHungOnesStillRuns) {
  asio::io_context io;
  ThreadBlockingPool pool(2, 64);
  std::promise<void> gate;
  const std::shared_future<void> open = gate.get_future().share();
  std::vector<std::optional<JobResult<int>>> hung(2);
  for (std::size_t i = 0; i < hung.size(); ++i) {
    asio::co_spawn(io,
                   store(run_job(pool,
                                 [open] {
                                   open.wait();
                                   return 0;
                                 }),
                         &hung[i]),
                   asio::detached);
  }
  std::optional<JobResult<int>> later;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        later = co_await run_job(pool, [] { return 3; });
        gate.set_value();  // only now do the hung jobs end
      },
      asio::detached);
  io.run();
  EXPECT_EQ(later, JobResult<int>(3));
  EXPECT_EQ(pool.threads(), 3u);
}

// Jobs that hang keep their threads; those after them get new ones up to the limit, and past it
// wait in line.
TEST(ThreadBlockingPool, GrowsToItsLimitAndQueuesTheRest) {
  asio::io_context io;
  ThreadBlockingPool pool(1, 2);
  std::promise<void> gate;
  const std::shared_future<void> open = gate.get_future().share();
  std::vector<std::optional<JobResult<int>>> results(3);
  for (int i = 0; i < 3; ++i) {
    asio::co_spawn(io,
                   store(run_job(pool,
                                 [open, i] {
                                   open.wait();
                                   return i;
                                 }),
                         &results[static_cast<std::size_t>(i)]),
                   asio::detached);
  }
  io.poll();
  EXPECT_EQ(pool.threads(), 2u);
  gate.set_value();
  io.run();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(results[static_cast<std::size_t>(i)], JobResult<int>(i));
  }
}

TEST(ThreadBlockingPool, EndingThePoolDropsJobsStillInLine) {
  asio::io_context io;
  std::promise<void> started;
  std::promise<void> gate;
  const std::shared_future<void> open = gate.get_future().share();
  std::optional<JobResult<int>> running;
  std::optional<JobResult<int>> in_line;
  {
    ThreadBlockingPool pool(1, 1);
    asio::co_spawn(io,
                   store(run_job(pool,
                                 [open, &started] {
                                   started.set_value();
                                   open.wait();
                                   return 1;
                                 }),
                         &running),
                   asio::detached);
    asio::co_spawn(io, store(run_job(pool, [] { return 2; }), &in_line), asio::detached);
    io.poll();
    started.get_future().wait();
  }
  // The job that was running is left to finish on its own; its result still arrives.
  gate.set_value();
  io.run();
  EXPECT_EQ(in_line, JobResult<int>(std::unexpected(std::string(kJobDroppedText))));
  EXPECT_EQ(running, JobResult<int>(1));
}

struct ThrowCase {
  const char* name;
  void (*thrower)();
  const char* text;
};

const ThrowCase kThrowCases[] = {
    {"std_exception", [] { throw std::runtime_error("disk gone"); },
     "blocking job failed: disk gone"},
    {"anything_else", [] { throw 42; }, "blocking job failed"},
};

class JobThatThrows : public testing::TestWithParam<ThrowCase> {};

TEST_P(JobThatThrows, BecomesTheJobFailureText) {
  ManualRuntime rt;
  auto thrower = GetParam().thrower;
  auto r = rt.start(run_job(rt.pool, [thrower] {
    thrower();
    return 1;
  }));
  rt.drain();
  rt.pool.run_all();
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, JobResult<int>(std::unexpected(std::string(GetParam().text))));
}

INSTANTIATE_TEST_SUITE_P(Cases, JobThatThrows, testing::ValuesIn(kThrowCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RunJob, JobWithoutResultGivesAUnitValue) {
  ManualRuntime rt;
  int ran = 0;
  auto r = rt.start(run_job(rt.pool, [&ran] { ++ran; }));
  rt.drain();
  rt.pool.run_all();
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_TRUE(r->value->has_value());
  EXPECT_EQ(ran, 1);
}

TEST(RunJob, JobOutlivingItsWaiterRunsToItsEndAndItsResultIsDropped) {
  ManualRuntime rt;
  CancelSignal cancel;
  auto side_effects = std::make_shared<int>(0);
  auto r = rt.start(run_or_cancel(rt.clock, cancel, 1s, run_job(rt.pool, [side_effects] {
                                    ++*side_effects;
                                    return 5;
                                  })));
  rt.advance(1s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->value->kind(), Raced<JobResult<int>>::Kind::TimedOut);
  EXPECT_EQ(rt.pool.pending(), 1u);  // not withdrawn
  EXPECT_EQ(rt.pool.run_all(), 1u);
  rt.drain();
  EXPECT_EQ(*side_effects, 1);
}

}  // namespace
}  // namespace kovra::runtime::async
