#pragma once

// Blocking work (files, processes, curl, the registry) never runs on the asynchronous workers: it
// is handed to a BlockingPool and awaited. The await can end early (a deadline or a cancel signal
// won the race); the job itself is not interrupted, runs to its end, and its result is dropped. A
// job that throws becomes a failure text, and so does a job the pool destroys without running it.

#include "runtime/async/mutex.h"
#include "runtime/async/wait_queue.h"

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

namespace kovra::runtime::async {

class BlockingPool {
 public:
  using Job = std::move_only_function<void()>;
  virtual ~BlockingPool() = default;
  // Queues a job for another thread; never runs it on the calling one. A pool that destroys a job
  // without running it lets the job's own destructor report that.
  virtual void submit(Job job) = 0;
};

// Threads kept until the pool ends: `kept` of them start with the pool, so that ordinary work
// neither waits for a thread to be made nor makes one. Only when more jobs wait than threads are
// free does another start, up to `most`: a job that hangs keeps its thread, and the hung jobs
// that `most` leaves room for cannot hold up the rest. Past it a job waits in line for a free
// thread, and its caller's deadline runs meanwhile.
class ThreadBlockingPool final : public BlockingPool {
 public:
  ThreadBlockingPool(std::size_t kept, std::size_t most);
  // The coordinator's sizes: more kept threads than the jobs that run at once at rest (four
  // server queries, a readiness round's reads, the watches), and room for many hung ones.
  ThreadBlockingPool() : ThreadBlockingPool(8, 64) {}
  ThreadBlockingPool(const ThreadBlockingPool&) = delete;
  ThreadBlockingPool& operator=(const ThreadBlockingPool&) = delete;
  // Drops the jobs still in line, joins the idle threads and leaves those still inside a job to end
  // on their own: a hung job must not hang the program's exit.
  ~ThreadBlockingPool() override;

  void submit(Job job) override;

  [[nodiscard]] std::size_t threads() const;

  // Said by a job once its result is made, just before the result goes to its waiter: from then
  // on the thread counts as free, so that a job its waiter submits next needs no new thread. Off
  // the pool's threads it does nothing.
  static void job_ending();

 private:
  struct Shared {
    Mutex mutex;
    std::condition_variable_any wake;
    std::deque<Job> line KOVRA_GUARDED_BY(mutex);
    std::vector<bool> busy KOVRA_GUARDED_BY(mutex);  // one a thread
    std::size_t idle KOVRA_GUARDED_BY(mutex) = 0;
    bool stopping KOVRA_GUARDED_BY(mutex) = false;
  };
  // On a pool's thread: its pool, its place there, and whether its job has said it is ending.
  struct Current {
    Shared* shared = nullptr;
    std::size_t index = 0;
    bool freed = false;
  };
  static thread_local Current current_;
  static void work(const std::shared_ptr<Shared>& shared, std::size_t index);
  static void set_free(Shared& shared, std::size_t index) KOVRA_REQUIRES(shared.mutex);
  // False when the system would not start one.
  bool start_thread() KOVRA_REQUIRES(shared_->mutex);

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> threads_ KOVRA_GUARDED_BY(shared_->mutex);
  std::size_t most_;
};

// A job's value, or the text of why it has none.
template <class R>
using JobResult = std::expected<R, std::string>;

// What a job gives back: a job returning nothing gives std::monostate.
template <class F>
using JobValue = std::conditional_t<std::is_void_v<std::invoke_result_t<F&>>, std::monostate,
                                    std::invoke_result_t<F&>>;

// The texts of a job that gave no value of its own.
inline constexpr std::string_view kJobDroppedText = "blocking job dropped before it ran";
inline constexpr std::string_view kJobAbandonedText = "blocking job abandoned";
[[nodiscard]] std::string job_failure_text(const std::exception_ptr& error);

namespace detail {

template <class R>
class JobState {
 public:
  using Completion = std::move_only_function<void(asio::error_code, JobResult<R>)>;

  void wait_with(Completion completion) {
    MutexLock lock(mutex_);
    waiter_ = std::move(completion);
  }
  // The job's end: hands the result to the waiter, if one still waits.
  void finish(JobResult<R> result) { complete(asio::error_code{}, std::move(result)); }
  // The waiter gave up: it resumes now; whatever the job gives later is dropped.
  void abandon() {
    complete(asio::error::operation_aborted, std::unexpected(std::string(kJobAbandonedText)));
  }

 private:
  void complete(asio::error_code ec, JobResult<R> result) {
    std::optional<Completion> waiter;
    {
      MutexLock lock(mutex_);
      waiter = std::exchange(waiter_, std::nullopt);
    }
    if (waiter) {
      (*waiter)(ec, std::move(result));
    }
  }
  Mutex mutex_;
  std::optional<Completion> waiter_ KOVRA_GUARDED_BY(mutex_);
};

// The callable the pool runs. Destroyed without running, it reports the job as dropped.
template <class R, class F>
class JobRunner {
 public:
  JobRunner(std::shared_ptr<JobState<R>> state, F f) : state_(std::move(state)), f_(std::move(f)) {}
  JobRunner(JobRunner&&) noexcept = default;
  JobRunner& operator=(JobRunner&&) = delete;
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;
  ~JobRunner() {
    if (state_) {
      state_->finish(std::unexpected(std::string(kJobDroppedText)));
    }
  }

  void operator()() {
    auto state = std::move(state_);
    JobResult<R> result = run();
    ThreadBlockingPool::job_ending();
    state->finish(std::move(result));
  }

 private:
  JobResult<R> run() {
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        f_();
        return R{};
      } else {
        return f_();
      }
    } catch (...) {
      return std::unexpected(job_failure_text(std::current_exception()));
    }
  }
  std::shared_ptr<JobState<R>> state_;
  F f_;
};

}  // namespace detail

// Runs `f` on the pool. Completion signature void(asio::error_code, JobResult<R>): success with the
// job's value or failure text; operation_aborted at once when the waiter is cancelled, while the
// job carries on.
template <class F, class Token>
auto async_run_job(BlockingPool& pool, F f, Token&& token) {
  using R = JobValue<F>;
  return asio::async_initiate<Token, void(asio::error_code, JobResult<R>)>(
      [&pool](auto handler, F job) {
        auto state = std::make_shared<detail::JobState<R>>();
        auto slot = asio::get_associated_cancellation_slot(handler);
        state->wait_with(
            detail::posting_completion<asio::error_code, JobResult<R>>(std::move(handler)));
        if (slot.is_connected()) {
          slot.assign([state](asio::cancellation_type) { state->abandon(); });
        }
        pool.submit(detail::JobRunner<R, F>(state, std::move(job)));
      },
      token, std::move(f));
}

// A job's value behind a pointer of erased type, so that the waiting below is compiled once
// (blocking_pool.cpp) rather than once for each caller's job and value type.
using BoxedValue = std::shared_ptr<void>;
// A job that gives its boxed value, or the text of why it has none.
using BoxedJob = std::move_only_function<std::expected<BoxedValue, std::string>()>;

// The coroutine form of a boxed job: its value, its own error text, or the pool's failure text
// (kJobAbandonedText when the waiter was cancelled).
asio::awaitable<std::expected<BoxedValue, std::string>> run_boxed_job(BlockingPool& pool,
                                                                      BoxedJob job);

// Moves the T out of a box that holds one.
template <class T>
T unbox(const BoxedValue& box) {
  return std::move(*static_cast<T*>(box.get()));
}

// The coroutine form: the job's value or failure text. Cancelled while waiting, it gives
// kJobAbandonedText, which no caller sees: a cancelled waiter's result is dropped.
template <class F>
asio::awaitable<JobResult<JobValue<F>>> run_job(BlockingPool& pool, F f) {
  using V = JobValue<F>;
  auto boxed = co_await run_boxed_job(
      pool, [f = std::move(f)]() mutable -> std::expected<BoxedValue, std::string> {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
          f();
          return std::make_shared<V>();
        } else {
          return std::make_shared<V>(f());
        }
      });
  if (!boxed) {
    co_return std::unexpected(std::move(boxed.error()));
  }
  co_return unbox<V>(*boxed);
}

}  // namespace kovra::runtime::async
