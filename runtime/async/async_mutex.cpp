#include "runtime/async/async_mutex.h"

namespace kovra::runtime::async {

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  std::optional<CountingSemaphore::Permit> permit = permit_.try_acquire();
  if (!permit) {
    return std::nullopt;
  }
  return Guard(std::move(*permit));
}

asio::awaitable<std::optional<AsyncMutex::Guard>> AsyncMutex::lock() {
  // The semaphore's wait holds its own state: the lock may go while a waiter is in line.
  return [](asio::awaitable<std::optional<CountingSemaphore::Permit>> acquiring)
             -> asio::awaitable<std::optional<Guard>> {
    std::optional<CountingSemaphore::Permit> permit = co_await std::move(acquiring);
    if (!permit) {
      co_return std::nullopt;
    }
    co_return Guard(std::move(*permit));
  }(permit_.acquire());
}

}  // namespace kovra::runtime::async
