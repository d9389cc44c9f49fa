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
  T value;                    // under queue.mutex
  std::uint64_t version = 0;  // under queue.mutex
  bool closed = false;        // the sender is gone; under queue.mutex
};
}  // namespace detail

template <class T>
class WatchReceiver {
 public:
  // Waits until a version newer than the last one seen exists, and marks it seen: true. False when
  // the sender is gone with nothing newer, or when the awaiting operation was cancelled.
  [[nodiscard]] asio::awaitable<bool> changed() {
    return [](WatchReceiver* self) -> asio::awaitable<bool> {
      auto* s = self->state_.get();
      const auto seen = self->seen_;
      auto queue = std::shared_ptr<detail::WaitQueue>(self->state_, &s->queue);
      auto newer = [s, seen] { return s->version != seen || s->closed; };
      auto [ec] = co_await detail::async_wait_on(std::move(queue), newer, 0,
                                                 asio::experimental::as_tuple(asio::use_awaitable));
      if (ec) {
        co_return false;
      }
      std::lock_guard lock(s->queue.mutex);
      if (s->version == self->seen_) {
        co_return false;
      }
      self->seen_ = s->version;
      co_return true;
    }(this);
  }

  // A copy of the latest value; marks it seen.
  [[nodiscard]] T get() {
    std::lock_guard lock(state_->queue.mutex);
    seen_ = state_->version;
    return state_->value;
  }

  // A copy of the latest value, leaving what was seen alone.
  [[nodiscard]] T peek() const {
    std::lock_guard lock(state_->queue.mutex);
    return state_->value;
  }

  [[nodiscard]] bool has_changed() const {
    std::lock_guard lock(state_->queue.mutex);
    return state_->version != seen_;
  }

 private:
  template <class U>
  friend class WatchSender;
  WatchReceiver(std::shared_ptr<detail::WatchState<T>> state, std::uint64_t seen)
      : state_(std::move(state)), seen_(seen) {}
  std::shared_ptr<detail::WatchState<T>> state_;
  std::uint64_t seen_;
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
      state_->value = std::move(value);
      ++state_->version;
    });
  }

  [[nodiscard]] T borrow() const {
    std::lock_guard lock(state_->queue.mutex);
    return state_->value;
  }

  // A receiver that has seen the current value and waits for the next.
  [[nodiscard]] WatchReceiver<T> subscribe() const {
    std::lock_guard lock(state_->queue.mutex);
    return WatchReceiver<T>(state_, state_->version);
  }

 private:
  void close() {
    if (!state_) {
      return;
    }
    detail::change_and_wake_all(state_->queue, [&] { state_->closed = true; });
  }
  std::shared_ptr<detail::WatchState<T>> state_;
};

}  // namespace kovra::runtime::async
