#pragma once

// An asynchronous lock for whole actions (the coordinator's action locks): a counting semaphore of
// one permit that is never closed. Waiters are served first come, first served: a release hands
// the lock straight to the oldest waiter, so a newcomer can never overtake. A waiting lock can be
// cancelled (a losing race branch), which takes it out of the line. The lock is held by a Guard
// and released when the Guard ends.

#include "runtime/async/counting_semaphore.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <optional>
#include <utility>

namespace kovra::runtime::async {

class AsyncMutex {
 public:
  class Guard {
   public:
    Guard() = default;

    [[nodiscard]] bool owns_lock() const { return permit_.held(); }
    void unlock() { permit_.release(); }

   private:
    friend class AsyncMutex;
    explicit Guard(CountingSemaphore::Permit permit) : permit_(std::move(permit)) {}
    CountingSemaphore::Permit permit_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  [[nodiscard]] std::optional<Guard> try_lock();

  // Waits for the lock; none when the awaiting operation was cancelled while in line. A lock
  // handed over but never delivered (its waiter gone) releases on its own.
  [[nodiscard]] asio::awaitable<std::optional<Guard>> lock();

  [[nodiscard]] bool locked() const { return permit_.available() == 0; }
  [[nodiscard]] std::size_t waiters() const { return permit_.waiters(); }

 private:
  CountingSemaphore permit_{1};
};

}  // namespace kovra::runtime::async
