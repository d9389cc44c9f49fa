// Bounded runs with real threads, for ThreadSanitizer: signals raised and given from plain threads
// (some under a plain lock) while coroutines on a multi-threaded context wait, lock, retry and
// receive. Each coroutine runs on a strand of its own, as the coordinator's tasks do.

#include "runtime/async/async_mutex.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/cancel_signal.h"
#include "runtime/async/waits.h"
#include "runtime/async/wake_signal.h"
#include "runtime/async/watch.h"
#include "runtime/ops/retry.h"
#include "tests/support/threaded_run.h"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kovra::runtime::async {
namespace {

using namespace std::chrono_literals;
using test::run_on_threads;
using test::spawn_on_strand;

asio::awaitable<void> wait_and_count(CancelSignal signal, std::atomic<int>* woken) {
  co_await signal.wait();
  if (signal.raised()) {
    woken->fetch_add(1);
  }
}

TEST(Stress, RaiseFromAnotherThreadIsSeenByEveryWaiter) {
  for (int round = 0; round < 50; ++round) {
    asio::io_context io;
    CancelSignal signal;
    std::atomic<int> woken{0};
    constexpr int kWaiters = 32;
    for (int i = 0; i < kWaiters; ++i) {
      spawn_on_strand(io, wait_and_count(signal, &woken));
    }
    // Raised while the waiters are starting, so some look at the flag as it changes.
    run_on_threads(io, 4, [&] {
      std::this_thread::sleep_for(std::chrono::microseconds(round * 20));
      signal.raise();
    });
    EXPECT_EQ(woken.load(), kWaiters) << "round " << round;
  }
}

struct Shared {
  std::mutex state_lock;
  int produced = 0;  // under state_lock
};

asio::awaitable<void> loop_until_seen(Clock* clock, CancelSignal cancel, WakeSignal* wake,
                                      Shared* shared, int target, std::atomic<int>* seen,
                                      std::atomic<int>* rounds) {
  for (;;) {
    const WaitResult r = co_await wait_round(*clock, cancel, std::chrono::hours(1), *wake);
    if (r == WaitResult::Cancelled) {
      co_return;
    }
    rounds->fetch_add(1);
    int now = 0;
    {
      std::lock_guard lock(shared->state_lock);
      now = shared->produced;
    }
    seen->store(now);
    if (now == target) {
      cancel.raise();
    }
  }
}

TEST(Stress, WakesGivenUnderAPlainLockAreNeverLost) {
  for (int round = 0; round < 20; ++round) {
    asio::io_context io;
    SteadyClock clock;
    CancelSignal cancel;
    WakeSignal wake;
    Shared shared;
    std::atomic<int> seen{0};
    std::atomic<int> rounds{0};
    constexpr int kProducers = 4;
    constexpr int kEach = 500;
    spawn_on_strand(
        io, loop_until_seen(&clock, cancel, &wake, &shared, kProducers * kEach, &seen, &rounds));
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&] {
        for (int i = 0; i < kEach; ++i) {
          std::lock_guard lock(shared.state_lock);
          ++shared.produced;
          wake.signal();
        }
      });
    }
    run_on_threads(io, 3);
    for (auto& t : producers) {
      t.join();
    }
    // The last change was followed by a round that saw it: no wake was lost.
    EXPECT_EQ(seen.load(), kProducers * kEach) << "round " << round;
    EXPECT_GE(rounds.load(), 1);
  }
}

asio::awaitable<void> add_under_lock(AsyncMutex* mutex, int* total, int times) {
  for (int i = 0; i < times; ++i) {
    auto guard = co_await mutex->lock();
    const int before = *total;
    // Let other coroutines run while the lock is held.
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    *total = before + 1;
  }
}

TEST(Stress, AsyncMutexExcludesAcrossThreads) {
  asio::io_context io;
  AsyncMutex mutex;
  int total = 0;  // plain: only the lock keeps it sound
  constexpr int kTasks = 8;
  constexpr int kTimes = 200;
  for (int i = 0; i < kTasks; ++i) {
    spawn_on_strand(io, add_under_lock(&mutex, &total, kTimes));
  }
  run_on_threads(io, 4);
  EXPECT_EQ(total, kTasks * kTimes);
  EXPECT_FALSE(mutex.locked());
}

struct JobCounts {
  std::atomic<int> handed{0};  // jobs given to the pool
  std::atomic<int> ended{0};   // jobs that ran to their end
  std::mutex mutex;
  std::condition_variable ended_one;

  // Notifies under the lock: once the waiter sees the last end, the counts may be gone.
  void end() {
    std::lock_guard lock(mutex);
    ended.fetch_add(1);
    ended_one.notify_all();
  }
  // Waits for the jobs still running; the bound only keeps a broken pool from hanging the run.
  bool wait_until_all_ended() {
    std::unique_lock lock(mutex);
    return ended_one.wait_for(lock, std::chrono::seconds(60),
                              [&] { return ended.load() >= handed.load(); });
  }
};

asio::awaitable<std::expected<int, std::string>> short_job(BlockingPool* pool, int micros,
                                                           JobCounts* counts) {
  auto job = [micros, counts]() -> int {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    counts->end();
    return micros;
  };
  counts->handed.fetch_add(1);
  auto r = co_await run_job(*pool, job);
  if (!r) {
    co_return std::unexpected(r.error());
  }
  co_return *r;
}

asio::awaitable<void> one_operation(Clock* clock, BlockingPool* pool, CancelSignal cancel,
                                    int micros, JobCounts* counts, std::atomic<int>* not_failed) {
  const RetryPolicy policy{20ms, 0ms, 2, false};
  auto attempt = [pool, micros, counts] { return short_job(pool, micros, counts); };
  const auto outcome = co_await retry_with_policy(*clock, policy, cancel, attempt);
  if (outcome.status() != RetryStatus::Failed) {
    not_failed->fetch_add(1);
  }
}

TEST(Stress, RetryRacesJobsDeadlinesAndARaiseAcrossThreads) {
  ThreadBlockingPool pool(2, 8);
  SteadyClock clock;
  JobCounts counts;
  std::atomic<int> not_failed{0};
  constexpr int kOperations = 200;
  {
    asio::io_context io;
    CancelSignal cancel;
    for (int i = 0; i < kOperations; ++i) {
      spawn_on_strand(
          io, one_operation(&clock, &pool, cancel, (i * 397) % 40000, &counts, &not_failed));
    }
    run_on_threads(io, 4, [&] {
      std::this_thread::sleep_for(30ms);
      cancel.raise();
    });
  }
  // Ok, TimedOut or Cancelled; the jobs never fail.
  EXPECT_EQ(not_failed.load(), kOperations);
  // Every job handed to the pool runs to its end, whoever stopped waiting for it.
  EXPECT_TRUE(counts.wait_until_all_ended());
  EXPECT_GT(counts.handed.load(), 0);
  EXPECT_EQ(counts.ended.load(), counts.handed.load());
}

asio::awaitable<void> receive_until(WatchReceiver<int> rx, int last, bool* in_order) {
  int previous = 0;
  for (;;) {
    const bool changed = co_await rx.changed();
    if (!changed) {
      co_return;
    }
    const int v = rx.get();
    if (v < previous) {
      *in_order = false;
    }
    previous = v;
    if (v == last) {
      co_return;
    }
  }
}

TEST(Stress, WatchReceiverSeesTheLatestValueOfASendingThread) {
  asio::io_context io;
  WatchSender<int> tx(0);
  bool in_order = true;
  constexpr int kLast = 5000;
  spawn_on_strand(io, receive_until(tx.subscribe(), kLast, &in_order));
  std::thread sender([&] {
    for (int i = 1; i <= kLast; ++i) {
      tx.send(i);
    }
  });
  run_on_threads(io, 2);
  sender.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(tx.borrow(), kLast);
}

}  // namespace
}  // namespace kovra::runtime::async
