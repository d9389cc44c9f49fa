#include "tests/support/manual_clock.h"

namespace kovra::test {

namespace {
// A fixed, arbitrary start far from the clock's epoch, so that "now minus a period" stays valid.
constexpr auto kStart = runtime::async::Clock::time_point(std::chrono::hours(24 * 365));

std::int64_t key_of(runtime::async::Clock::time_point t) {
  return t.time_since_epoch().count();
}
}  // namespace

ManualClock::ManualClock() : state_(std::make_shared<State>()), start_(kStart) {
  runtime::async::MutexLock lock(state_->queue.mutex);
  state_->now = kStart;
}

ManualClock::time_point ManualClock::now() const {
  runtime::async::MutexLock lock(state_->queue.mutex);
  return state_->now;
}

asio::awaitable<void> ManualClock::sleep_until(time_point deadline) {
  auto* s = state_.get();
  {
    runtime::async::MutexLock lock(s->queue.mutex);
    ++s->sleeps_started;
  }
  return runtime::async::detail::wait_on(
      std::shared_ptr<runtime::async::detail::WaitQueue>(state_, &s->queue),
      [s, deadline] {
        s->queue.mutex.assert_held();
        return s->now >= deadline;
      },
      key_of(deadline));
}

void ManualClock::advance_to(time_point t) {
  std::vector<runtime::async::detail::WaitQueue::Completion> due;
  {
    runtime::async::MutexLock lock(state_->queue.mutex);
    if (t > state_->now) {
      state_->now = t;
    }
    due = state_->queue.take_up_to(key_of(state_->now));
  }
  runtime::async::detail::complete_all(std::move(due));
}

std::optional<ManualClock::time_point> ManualClock::next_deadline() const {
  runtime::async::MutexLock lock(state_->queue.mutex);
  const auto key = state_->queue.smallest_key();
  if (!key) {
    return std::nullopt;
  }
  return time_point(duration(*key));
}

std::size_t ManualClock::sleepers() const {
  runtime::async::MutexLock lock(state_->queue.mutex);
  return state_->queue.size();
}

std::size_t ManualClock::sleeps_started() const {
  runtime::async::MutexLock lock(state_->queue.mutex);
  return state_->sleeps_started;
}

}  // namespace kovra::test
