#pragma once

// A single-value watch channel: the sender replaces the value, and each receiver waits for a
// version newer than the last one it looked at. Receivers never queue values; one that was busy
// through several sends sees only the latest. The coordinator publishes its snapshot through one.

#include "runtime/async/wait_queue.h"

#include <asio/awaitable.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

#include <cstdint>
#include <memory>
#include <utility>

namespace kovra::runtime::async {

namespace detail {
template <class T>
struct WatchState {
  explicit WatchState(T initial) : value(std::move(initial)) {}
  WaitQueue queue;
  T value KOVRA_GUARDED_BY(queue.mutex);
  std::uint64_t version KOVRA_GUARDED_BY(queue.mutex) = 0;
  bool closed KOVRA_GUARDED_BY(queue.mutex) = false;  // the sender is gone
};
}  // namespace detail

template <class T>
class WatchReceiver {
 public:
  WatchReceiver(WatchReceiver&&) noexcept = default;
  WatchReceiver& operator=(WatchReceiver&&) noexcept = default;
  // A copy starts where the original stands and keeps its own place from then on.
  WatchReceiver(const WatchReceiver& other) : place_(other.copy_place()) {}
  WatchReceiver& operator=(const WatchReceiver& other) {
    if (this != &other) {
      place_ = other.copy_place();
    }
    return *this;
  }
  ~WatchReceiver() = default;

  // Waits until a version newer than the last one seen exists, and marks it seen: true. False when
  // the sender is gone with nothing newer, or when the awaiting operation was cancelled. The wait
  // owns the channel and the receiver's place, so the receiver may be moved while it is pending.
  [[nodiscard]] asio::awaitable<bool> changed() { return wait_changed(place_); }

  // A copy of the latest value; marks it seen.
  [[nodiscard]] T get() {
    MutexLock lock(place_->state->queue.mutex);
    place_->seen = place_->state->version;
    return place_->state->value;
  }

  // A copy of the latest value, leaving what was seen alone.
  [[nodiscard]] T peek() const {
    MutexLock lock(place_->state->queue.mutex);
    return place_->state->value;
  }

  [[nodiscard]] bool has_changed() const {
    MutexLock lock(place_->state->queue.mutex);
    return place_->state->version != place_->seen;
  }

 private:
  template <class U>
  friend class WatchSender;

  // The channel and the last version this receiver has seen there. Shared with the receiver's
  // pending wait, which marks what it saw in whichever object the receiver has moved to.
  struct Place {
    std::shared_ptr<detail::WatchState<T>> state;
    std::uint64_t seen KOVRA_GUARDED_BY(state->queue.mutex);
  };

  explicit WatchReceiver(std::shared_ptr<Place> place) : place_(std::move(place)) {}

  [[nodiscard]] std::shared_ptr<Place> copy_place() const {
    if (!place_) {
      return nullptr;  // moved from
    }
    MutexLock lock(place_->state->queue.mutex);
    return std::make_shared<Place>(place_->state, place_->seen);
  }

  static asio::awaitable<bool> wait_changed(std::shared_ptr<Place> place) {
    auto* s = place->state.get();
    std::uint64_t seen = 0;
    {
      MutexLock lock(place->state->queue.mutex);
      seen = place->seen;
    }
    auto queue = std::shared_ptr<detail::WaitQueue>(place->state, &s->queue);
    auto newer = [s, seen] {
      s->queue.mutex.assert_held();
      return s->version != seen || s->closed;
    };
    auto [ec] = co_await detail::async_wait_on(std::move(queue), newer, 0,
                                               asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) {
      co_return false;
    }
    MutexLock lock(place->state->queue.mutex);
    if (place->state->version == place->seen) {
      co_return false;
    }
    place->seen = place->state->version;
    co_return true;
  }

  std::shared_ptr<Place> place_;
};

template <class T>
class WatchSender {
 public:
  explicit WatchSender(T initial)
      : state_(std::make_shared<detail::WatchState<T>>(std::move(initial))) {}
  WatchSender(WatchSender&&) noexcept = default;
  WatchSender& operator=(WatchSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  WatchSender(const WatchSender&) = delete;
  WatchSender& operator=(const WatchSender&) = delete;
  ~WatchSender() { close(); }

  // Replaces the value and wakes every receiver waiting for a change.
  void send(T value) {
    detail::change_and_wake_all(state_->queue, [&] {
      state_->queue.mutex.assert_held();
      state_->value = std::move(value);
      ++state_->version;
    });
  }

  // Changes the value in place, under the channel's lock, and wakes every receiver as send() does:
  // for a large value whose storage is worth reusing. `change` must not use the channel.
  template <class F>
  void send_modify(F&& change) {
    detail::change_and_wake_all(state_->queue, [&] {
      state_->queue.mutex.assert_held();
      std::forward<F>(change)(state_->value);
      ++state_->version;
    });
  }

  [[nodiscard]] T borrow() const {
    MutexLock lock(state_->queue.mutex);
    return state_->value;
  }

  // Runs `f` on the current value under the channel's lock, without copying it, and returns what
  // `f` returns, as a value (nothing of the channel escapes the lock). `f` must not use the
  // channel.
  template <class F>
  auto inspect(F&& f) const {
    MutexLock lock(state_->queue.mutex);
    return std::forward<F>(f)(std::as_const(state_->value));
  }

  // A receiver that has seen the current value and waits for the next.
  [[nodiscard]] WatchReceiver<T> subscribe() const {
    std::uint64_t version = 0;
    {
      MutexLock lock(state_->queue.mutex);
      version = state_->version;
    }
    return WatchReceiver<T>(std::make_shared<typename WatchReceiver<T>::Place>(state_, version));
  }

 private:
  void close() {
    if (!state_) {
      return;
    }
    detail::change_and_wake_all(state_->queue, [&] {
      state_->queue.mutex.assert_held();
      state_->closed = true;
    });
  }
  std::shared_ptr<detail::WatchState<T>> state_;
};

}  // namespace kovra::runtime::async
