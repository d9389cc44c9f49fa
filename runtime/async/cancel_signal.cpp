#include "runtime/async/cancel_signal.h"

namespace kovra::runtime::async {

CancelSignal::CancelSignal() : owner_(std::make_shared<Owner>()) {}

CancelSignal::Owner::~Owner() {
  detail::change_and_wake_all(state->queue, [&] {
    state->queue.mutex.assert_held();
    state->owner_gone = true;
  });
}

void CancelSignal::raise() const {
  auto& s = *owner_->state;
  // Outside the queue's lock: request_stop runs the platform's stop callbacks inline. A waiter that
  // looked at the flag before this line is queued by the time the lock below is ours.
  if (!s.source.request_stop()) {
    return;
  }
  detail::change_and_wake_all(s.queue, [] {});
}

bool CancelSignal::raised() const {
  return owner_->state->source.stop_requested();
}

std::stop_token CancelSignal::stop_token() const {
  return owner_->state->source.get_token();
}

asio::awaitable<void> CancelSignal::wait() const {
  // Holds the state, not the signal: a pending wait must not keep the signal's owner alive.
  return detail::wait_on(queue(), ready());
}

std::size_t CancelSignal::waiters() const {
  MutexLock lock(owner_->state->queue.mutex);
  return owner_->state->queue.size();
}

}  // namespace kovra::runtime::async
