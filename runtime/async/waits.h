#pragma once

// The waits that the coordinator's loops, tasks and commands share: between two rounds of a loop
// (cancel / period / wake), a pause (cancel / period), an operation raced against a limit and the
// cancel signal, and the joins of several tasks.
//
// Every first-of wait looks at its conditions before arming anything, so a wait whose cancel signal
// is already raised arms no timer, and it picks among conditions that hold at once from a random
// start. Every branch ends as soon as the race is decided.

#include "runtime/async/cancel_signal.h"
#include "runtime/async/clock.h"
#include "runtime/async/race.h"
#include "runtime/async/wake_signal.h"

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace kovra::runtime::async {

enum class WaitResult { Cancelled, Slept, Woken };

// First of: the cancel signal (Cancelled), the end of `period` counted from now (Slept), a wake
// (Woken). A wake signalled during the round that just ended is pending and ends the wait at once.
// The wake is taken only when the wait reports Woken; otherwise it stays for the next wait. The
// wait keeps its own copy of the cancel and wake signals; `clock` must outlive it, as the program's
// and the tests' clocks outlive every task that runs against them.
[[nodiscard]] asio::awaitable<WaitResult> wait_round(Clock& clock, CancelSignal cancel,
                                                     Clock::duration period, WakeSignal wake);

// First of: the cancel signal (Cancelled), the end of `period` (Slept). Never Woken. `clock` must
// outlive the wait.
[[nodiscard]] asio::awaitable<WaitResult> sleep_or_cancel(Clock& clock, CancelSignal cancel,
                                                          Clock::duration period);

// The pause of the watcher of a running mods request: the same wait as sleep_or_cancel.
[[nodiscard]] inline asio::awaitable<WaitResult> mods_watch_wait(Clock& clock, CancelSignal cancel,
                                                                 Clock::duration period) {
  return sleep_or_cancel(clock, std::move(cancel), period);
}

// The outcome of an operation raced against a limit and the cancel signal.
template <class T>
class Raced {
 public:
  enum class Kind { Value, TimedOut, Cancelled };
  static Raced value(T v) { return Raced(std::in_place_index<0>, std::move(v)); }
  static Raced timed_out() { return Raced(std::in_place_index<1>); }
  static Raced cancelled() { return Raced(std::in_place_index<2>); }

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(v_.index()); }
  [[nodiscard]] bool has_value() const { return v_.index() == 0; }
  [[nodiscard]] T& get() { return std::get<0>(v_); }
  [[nodiscard]] const T& get() const { return std::get<0>(v_); }

 private:
  template <class... A>
  explicit Raced(A&&... a) : v_(std::forward<A>(a)...) {}
  std::variant<T, std::monostate, std::monostate> v_;
};

// First of: the operation ends (its value), `limit` passes (TimedOut), the cancel signal
// (Cancelled). When the signal is already raised the operation is not started. A losing operation
// is cancelled and its result dropped; it must own what it uses, since it may end after this wait
// returns. `clock` must outlive the wait; the operation never sees it.
template <class T>
asio::awaitable<Raced<T>> run_or_cancel(Clock& clock, CancelSignal cancel, Clock::duration limit,
                                        asio::awaitable<T> op) {
  const auto deadline = clock.deadline_after(limit);
  if (cancel.raised()) {
    co_return Raced<T>::cancelled();
  }
  const auto outside = co_await asio::this_coro::cancellation_state;
  auto child = detail::Child<T>::start(co_await asio::this_coro::executor, std::move(op));
  for (;;) {
    const auto pick =
        detail::pick_ready(std::array{child->done(), clock.now() >= deadline, cancel.raised()});
    if (pick == 0u) {
      co_return Raced<T>::value(child->take());
    }
    if (pick || detail::cancelled_from_outside(outside)) {
      child->abandon();
      co_return pick == 1u ? Raced<T>::timed_out() : Raced<T>::cancelled();
    }
    co_await detail::first_of(child->wait_done(), clock.sleep_until(deadline), cancel.wait());
  }
}

// First of: the operation ends (its value), the cancel signal (none). The operation is not started
// when the signal is already raised; a losing one is cancelled and its result dropped.
template <class T>
asio::awaitable<std::optional<T>> until_cancelled(CancelSignal cancel, asio::awaitable<T> op) {
  if (cancel.raised()) {
    co_return std::nullopt;
  }
  const auto outside = co_await asio::this_coro::cancellation_state;
  auto child = detail::Child<T>::start(co_await asio::this_coro::executor, std::move(op));
  for (;;) {
    const auto pick = detail::pick_ready(std::array{child->done(), cancel.raised()});
    if (pick == 0u) {
      co_return child->take();
    }
    if (pick || detail::cancelled_from_outside(outside)) {
      child->abandon();
      co_return std::nullopt;
    }
    co_await detail::first_of(child->wait_done(), cancel.wait());
  }
}

// An operation started beside its caller, which may stop waiting for it at a limit and leave it
// running, to hear its value later (the sign-in shows its address by hand once the browser's
// opener has said nothing for a while, and still hears what the opener says after that). Copies
// share the operation; it must own what it uses.
template <class T>
class Background {
 public:
  // Starts `op` on `ex` (posted: nothing of it runs inside the caller).
  static Background start(const asio::any_io_executor& ex, asio::awaitable<T> op) {
    return Background(detail::Child<T>::start(ex, std::move(op)));
  }

  // First of: the operation ends (true), `limit` passes or the caller is cancelled (false). The
  // operation runs on either way. `clock` must outlive the wait.
  [[nodiscard]] asio::awaitable<bool> ended_within(Clock& clock, Clock::duration limit) const {
    return wait_within(child_, clock, limit);
  }

  // The operation's value once it has ended (taken once); none when the caller is cancelled first.
  [[nodiscard]] asio::awaitable<std::optional<T>> value() const { return wait_value(child_); }

  // Stops the operation (Asio cancellation of what it awaits); its value is dropped.
  void abandon() const { child_->abandon(); }

 private:
  explicit Background(std::shared_ptr<detail::Child<T>> child) : child_(std::move(child)) {}

  static asio::awaitable<bool> wait_within(std::shared_ptr<detail::Child<T>> child, Clock& clock,
                                           Clock::duration limit) {
    const auto deadline = clock.deadline_after(limit);
    const auto outside = co_await asio::this_coro::cancellation_state;
    for (;;) {
      const auto pick = detail::pick_ready(std::array{child->done(), clock.now() >= deadline});
      if (pick) {
        co_return pick == 0u;
      }
      if (detail::cancelled_from_outside(outside)) {
        co_return false;
      }
      co_await detail::first_of(child->wait_done(), clock.sleep_until(deadline));
    }
  }

  static asio::awaitable<std::optional<T>> wait_value(std::shared_ptr<detail::Child<T>> child) {
    const auto outside = co_await asio::this_coro::cancellation_state;
    while (!child->done()) {
      if (detail::cancelled_from_outside(outside)) {
        co_return std::nullopt;
      }
      co_await child->wait_done();
    }
    co_return child->take();
  }

  std::shared_ptr<detail::Child<T>> child_;
};

namespace detail {

// Waits for every child. Cancelled from outside, it passes the cancellation on to the children and
// still waits for them all, so that no member outlives the join.
asio::awaitable<void> wait_all(std::vector<std::shared_ptr<ChildBase>> children);

}  // namespace detail

// All of: every operation runs as its own task, side by side; the result holds each value in the
// order given. Each member is its own coroutine on the executor's queue, so a member that is always
// ready cannot starve the others.
template <class... T>
asio::awaitable<std::tuple<T...>> join_all(asio::awaitable<T>... ops) {
  const auto ex = co_await asio::this_coro::executor;
  auto children = std::make_tuple(detail::Child<T>::start(ex, std::move(ops))...);
  auto members = std::apply(
      [](auto&... c) { return std::vector<std::shared_ptr<detail::ChildBase>>{c...}; }, children);
  co_await detail::wait_all(std::move(members));
  co_return std::apply([](auto&... c) { return std::tuple<T...>(c->take()...); }, children);
}

// All of two operations (a document and its signature; the two news feeds).
template <class A, class B>
asio::awaitable<std::pair<A, B>> join_pair(asio::awaitable<A> a, asio::awaitable<B> b) {
  auto [x, y] = co_await join_all(std::move(a), std::move(b));
  co_return std::pair<A, B>(std::move(x), std::move(y));
}

// All of a list of tasks without results (the coordinator's loops).
[[nodiscard]] asio::awaitable<void> join_all(std::vector<asio::awaitable<void>> tasks);

// All of a list of operations with results (a batch of downloads); each value in the order given.
template <class T>
asio::awaitable<std::vector<T>> join_each(std::vector<asio::awaitable<T>> ops) {
  const auto ex = co_await asio::this_coro::executor;
  std::vector<std::shared_ptr<detail::Child<T>>> children;
  children.reserve(ops.size());
  for (auto& op : ops) {
    children.push_back(detail::Child<T>::start(ex, std::move(op)));
  }
  std::vector<std::shared_ptr<detail::ChildBase>> members(children.begin(), children.end());
  co_await detail::wait_all(std::move(members));
  std::vector<T> values;
  values.reserve(children.size());
  for (auto& child : children) {
    values.push_back(child->take());
  }
  co_return values;
}

}  // namespace kovra::runtime::async
