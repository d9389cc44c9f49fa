#pragma once

// The cooperative cancellation of a whole operation (the coordinator's loops, a retry, a request).
// Raised once, never lowered; any number of tasks may wait for it. A wait looks at the flag under
// the same lock that a raise takes, so a raise can never fall between the look and the wait.
//
// The platform layer cannot link the runtime, yet its blocking calls (an HTTP request on curl) must
// stop when the signal is raised: the flag is a std::stop_source, and stop_token() hands its token
// down to them.

#include "runtime/async/wait_queue.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <stop_token>

namespace kovra::runtime::async {

class CancelSignal {
 private:
  struct State {
    detail::WaitQueue queue;
    std::stop_source source;
    bool owner_gone KOVRA_GUARDED_BY(queue.mutex) = false;
  };
  // Waits hold the State; copies of the signal hold the Owner, whose end releases pending waits.
  struct Owner {
    std::shared_ptr<State> state = std::make_shared<State>();
    Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner();
  };
  [[nodiscard]] std::shared_ptr<detail::WaitQueue> queue() const {
    return {owner_->state, &owner_->state->queue};
  }
  [[nodiscard]] auto ready() const {
    return [s = owner_->state.get()] {
      s->queue.mutex.assert_held();
      return s->source.stop_requested() || s->owner_gone;
    };
  }
  std::shared_ptr<Owner> owner_;

 public:
  // A new, lowered signal.
  CancelSignal();

  // Sets the flag, requests stop on the token and wakes every waiter. Raising again changes
  // nothing.
  void raise() const;
  [[nodiscard]] bool raised() const;

  // Stops when the signal is raised; for blocking code below the runtime.
  [[nodiscard]] std::stop_token stop_token() const;

  // Completion signature void(asio::error_code). Succeeds when the signal reads raised (at once
  // when it already does) or when every copy of the signal is gone while the wait is pending, since
  // the flag can then never change; operation_aborted when the waiter is cancelled first.
  template <class Token>
  auto async_wait(Token&& token) const {
    return detail::async_wait_on(queue(), ready(), 0, std::forward<Token>(token));
  }

  // The coroutine form of async_wait; never throws.
  [[nodiscard]] asio::awaitable<void> wait() const;

  // Waits pending on this signal now (for tests).
  [[nodiscard]] std::size_t waiters() const;
};

[[nodiscard]] inline CancelSignal new_cancel_signal() {
  return CancelSignal{};
}
inline void raise_cancel_signal(const CancelSignal& signal) {
  signal.raise();
}
[[nodiscard]] inline asio::awaitable<void> wait_cancelled(const CancelSignal& signal) {
  return signal.wait();
}

}  // namespace kovra::runtime::async
