#pragma once

// Building blocks of the runtime's first-of and all-of waits.
//
// g++ 12 miscompiles two forms in coroutines, so the runtime avoids them: a co_await that is itself
// an `if` condition (the coroutine traps), and a lambda or braced temporary built inside a co_await
// expression (destroyed too early). It awaits into a local and tests the local, and names such
// objects before the co_await.
//
// A first-of wait here never lets a branch consume anything. Each branch only observes (a flag is
// set, a deadline has passed, a wake is pending, a child task has ended), so when Asio's `||` drops
// the losing branches nothing is lost. Once any branch ends, the caller looks at every condition
// again and decides, from a random start when several hold at once.
//
// Work whose result matters (an attempt, an operation raced against a deadline) runs as a Child: a
// task of its own whose result is kept until the parent takes it, so a result that arrives in the
// same instant as a deadline is still there when the parent looks.
//
// Races stop their losers through Asio's per-operation cancellation, which expects the side that
// cancels and the side that is cancelled to run one at a time: run each task on a strand (or on a
// context with one thread). Children start on their parent's executor, so they share its strand.
// Signals, wakes and job ends may come from any thread.

#include "runtime/async/latch.h"
#include "runtime/async/mutex.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/cancellation_state.hpp>
#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/system_error.hpp>
#include <asio/this_coro.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kovra::runtime::async::detail {

// A random index in [0, n), from a generator of the calling thread.
std::size_t random_start(std::size_t n);
// Makes random_start repeat a known sequence on the calling thread (tests).
void seed_random_start(std::uint32_t seed);

// The first ready entry, looking from a random start and wrapping around: a fair pick among
// conditions that hold at the same moment.
template <std::size_t N>
std::optional<std::size_t> pick_ready(const std::array<bool, N>& ready) {
  const std::size_t start = random_start(N);
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t k = (start + i) % N;
    if (ready[k]) {
      return k;
    }
  }
  return std::nullopt;
}

// Ends when any of the waits ends. Every wait must end quietly when cancelled (all the runtime's
// waits do), so the race is over as soon as the first one is.
template <class... Waits>
asio::awaitable<void> first_of(asio::awaitable<void> first, Waits... rest) {
  using namespace asio::experimental::awaitable_operators;
  (void)co_await (std::move(first) || ... || std::move(rest));
}

// True once the coroutine owning `state` (from `co_await asio::this_coro::cancellation_state`) has
// been cancelled from outside, by an enclosing race.
inline bool cancelled_from_outside(const asio::cancellation_state& state) {
  return state.cancelled() != asio::cancellation_type::none;
}

// A task started beside its parent, seen from the parent: whether it has ended, and a way to stop
// it.
class ChildBase {
 public:
  ChildBase() = default;
  ChildBase(const ChildBase&) = delete;
  ChildBase& operator=(const ChildBase&) = delete;
  virtual ~ChildBase() = default;

  [[nodiscard]] bool done() const { return finished_.is_set(); }
  // Ends when the child has ended, or early when the awaiting operation is cancelled.
  [[nodiscard]] asio::awaitable<void> wait_done() const { return finished_.wait(); }

  // Asks the child to stop (Asio cancellation of what it awaits). The child still ends on its own;
  // a parent that abandons it normally drops its result. Call it on the parent's executor.
  void abandon();

 protected:
  Latch finished_;
  std::atomic<bool> abandoned_{false};
  asio::cancellation_signal stop_;
};

// A child with a result that the parent collects once it has ended.
template <class T>
class Child final : public ChildBase {
  struct PrivateTag {};

 public:
  explicit Child(PrivateTag) {}

  // The start is posted: nothing of the child runs inside the caller, which may hold a lock.
  static std::shared_ptr<Child> start(const asio::any_io_executor& ex, asio::awaitable<T> op) {
    auto child = std::make_shared<Child>(PrivateTag{});
    asio::post(ex, [child, ex, op = std::move(op)]() mutable {
      if (child->abandoned_.load(std::memory_order_acquire)) {
        child->finish(std::nullopt,
                      std::make_exception_ptr(asio::system_error(asio::error::operation_aborted)));
        return;
      }
      // run() keeps what the operation throws; anything that still escapes reaches the parent.
      asio::co_spawn(ex, run(child, std::move(op)),
                     asio::bind_cancellation_slot(child->stop_.slot(),
                                                  [child](const std::exception_ptr& error) {
                                                    if (error && !child->done()) {
                                                      child->finish(std::nullopt, error);
                                                    }
                                                  }));
    });
    return child;
  }

  // The child's value once done(); rethrows what the child threw.
  T take() {
    MutexLock lock(mutex_);
    if (error_) {
      std::rethrow_exception(error_);
    }
    return std::move(*value_);
  }

 private:
  static asio::awaitable<void> run(std::shared_ptr<Child> self, asio::awaitable<T> op) {
    std::optional<T> value;
    std::exception_ptr error;
    try {
      value.emplace(co_await std::move(op));
    } catch (...) {
      error = std::current_exception();
    }
    self->finish(std::move(value), error);
  }

  void finish(std::optional<T> value, std::exception_ptr error) {
    {
      MutexLock lock(mutex_);
      value_ = std::move(value);
      error_ = std::move(error);
    }
    finished_.set();
  }

  Mutex mutex_;
  std::optional<T> value_ KOVRA_GUARDED_BY(mutex_);
  std::exception_ptr error_ KOVRA_GUARDED_BY(mutex_);
};

// Turns an awaitable<void> into one with a value, so that every child has one.
inline asio::awaitable<std::monostate> as_unit(asio::awaitable<void> op) {
  co_await std::move(op);
  co_return std::monostate{};
}

}  // namespace kovra::runtime::async::detail
