/*
 * Keeps one pending flag under the wait queue's mutex. signal() sets it and wakes the waiters,
 * wait_pending() completes without clearing it, and try_consume() and wait() clear it, so one wake
 * is taken once.
 */
#include "runtime/async/wake_signal.h"

#include <asio/this_coro.hpp>

namespace kovra::runtime::async {

WakeSignal::WakeSignal() : state_(std::make_shared<State>()) {}

void WakeSignal::signal() {
  detail::change_and_wake_all(state_->queue, [&] {
    state_->queue.mutex.assert_held();
    state_->pending = true;
  });
}

bool WakeSignal::pending() const {
  MutexLock lock(state_->queue.mutex);
  return state_->pending;
}

bool WakeSignal::try_consume() {
  MutexLock lock(state_->queue.mutex);
  return std::exchange(state_->pending, false);
}

asio::awaitable<void> WakeSignal::wait_pending() {
  auto* s = state_.get();
  return detail::wait_on(std::shared_ptr<detail::WaitQueue>(state_, &s->queue), [s] {
    s->queue.mutex.assert_held();
    return s->pending;
  });
}

asio::awaitable<bool> WakeSignal::wait() {
  // The state comes in as a parameter, not a capture, so the coroutine frame owns it after the
  // lambda and the WakeSignal are gone.
  return [](std::shared_ptr<State> state) -> asio::awaitable<bool> {
    auto* s = state.get();
    for (;;) {
      {
        MutexLock lock(s->queue.mutex);
        // Two waiters can be woken by one signal: the first swaps true for false and returns, the
        // second finds false and waits again.
        if (std::exchange(s->pending, false)) {
          co_return true;
        }
      }
      auto queue = std::shared_ptr<detail::WaitQueue>(state, &s->queue);
      auto is_pending = [s] {
        s->queue.mutex.assert_held();
        return s->pending;
      };
      auto [ec] = co_await detail::async_wait_on(std::move(queue), is_pending, 0,
                                                 asio::experimental::as_tuple(asio::use_awaitable));
      if (ec) {
        co_return false;
      }
    }
  }(state_);
}

std::size_t WakeSignal::waiters() const {
  MutexLock lock(state_->queue.mutex);
  return state_->queue.size();
}

}  // namespace kovra::runtime::async
