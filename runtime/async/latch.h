#pragma once

#include "runtime/async/wait_queue.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <memory>

namespace kovra::runtime::async {

// A flag that is set once and never cleared; any number of tasks may wait for it, and a wait that
// starts after the set completes at once. Copies share one flag.
class Latch {
 private:
  struct State {
    detail::WaitQueue queue;
    std::atomic<bool> set{false};  // written under queue.mutex, read without it
  };
  [[nodiscard]] std::shared_ptr<detail::WaitQueue> queue() const {
    return {state_, &state_->queue};
  }
  [[nodiscard]] auto ready() const {
    return [s = state_.get()] { return s->set.load(std::memory_order_relaxed); };
  }
  std::shared_ptr<State> state_;

 public:
  Latch();

  void set() const;
  [[nodiscard]] bool is_set() const;

  // Completion signature void(asio::error_code): success once set, operation_aborted when the
  // waiter is cancelled first.
  template <class Token>
  auto async_wait(Token&& token) const {
    return detail::async_wait_on(queue(), ready(), 0, std::forward<Token>(token));
  }

  // Completes when the latch is set, or early when the awaiting operation is cancelled. Never
  // throws.
  [[nodiscard]] asio::awaitable<void> wait() const;
};

}  // namespace kovra::runtime::async
