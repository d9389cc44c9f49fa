#pragma once

// Wakes one background loop before its period ends. Holds at most one pending wake: a signal given
// while the loop is busy is kept, and further signals before the loop looks are absorbed into it.
// signal() never waits for anything asynchronous and never resumes the loop inline, so it may be
// called while a plain lock (the coordinator's state lock) is held. Copies share one wake: the
// loop's wait keeps its own copy, so it never depends on where the owner keeps the signal.

#include "runtime/async/wait_queue.h"

#include <asio/awaitable.hpp>

#include <memory>

namespace kovra::runtime::async {

class WakeSignal {
 public:
  WakeSignal();

  void signal();

  [[nodiscard]] bool pending() const;
  // Takes the pending wake; false when there was none.
  bool try_consume();

  // Completes when a wake is pending (at once when one already is) without taking it, or early when
  // the awaiting operation is cancelled. Never throws. Because it takes nothing, a race that drops
  // this branch cannot lose the wake: the waiter takes it with try_consume() once it has decided.
  [[nodiscard]] asio::awaitable<void> wait_pending();

  // Waits for a wake and takes it. False when the awaiting operation was cancelled first.
  [[nodiscard]] asio::awaitable<bool> wait();

  // Waits pending on this signal now (for tests).
  [[nodiscard]] std::size_t waiters() const;

 private:
  struct State {
    detail::WaitQueue queue;
    bool pending KOVRA_GUARDED_BY(queue.mutex) = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace kovra::runtime::async
