/*
 * Sets a shared flag through the wait queue's change-and-wake step; its release store pairs with
 * the acquire load in the lock-free check.
 */
#include "runtime/async/latch.h"

namespace kovra::runtime::async {

Latch::Latch() : state_(std::make_shared<State>()) {}

void Latch::set() const {
  detail::change_and_wake_all(state_->queue,
                              [&] { state_->set.store(true, std::memory_order_release); });
}

bool Latch::is_set() const {
  return state_->set.load(std::memory_order_acquire);
}

asio::awaitable<void> Latch::wait() const {
  return detail::wait_on(queue(), ready());
}

}  // namespace kovra::runtime::async
