/*
 * Hands out numbered places and lets each call proceed when the serving number reaches its own. A
 * join takes the next number under the queue's lock, a turn waits on that number, and a place that
 * ends either moves serving on or is noted for later.
 */
#include "runtime/async/call_line.h"

#include <utility>
#include <vector>

namespace kovra::runtime::async {

namespace {

asio::awaitable<bool> turn_now() {
  co_return true;
}

template <class State>
asio::awaitable<bool> await_turn(std::shared_ptr<State> state, std::uint64_t number) {
  auto* s = state.get();
  const auto ready = [s, number] {
    s->queue.mutex.assert_held();
    return s->serving == number;
  };
  // Keyed by the place's number: the waiters whose turn has come (or passed) are the ones woken.
  // Built before the co_await: g++ 12 mishandles temporaries inside a co_await expression.
  auto queue = std::shared_ptr<detail::WaitQueue>(state, &s->queue);
  auto waiting = detail::wait_on(std::move(queue), ready, static_cast<std::int64_t>(number));
  co_await std::move(waiting);
  // The wait also ends on cancellation, so the number is read again under the lock to tell a real
  // turn from a cancelled one.
  MutexLock lock(s->queue.mutex);
  co_return s->serving == number;
}

}  // namespace

CallLine::CallLine() : state_(std::make_shared<State>()) {}

CallLine::Place CallLine::join() const {
  MutexLock lock(state_->queue.mutex);
  return Place(state_, state_->next++);
}

CallLine::Place& CallLine::Place::operator=(Place&& other) noexcept {
  if (this != &other) {
    leave();
    state_ = std::move(other.state_);
    number_ = other.number_;
  }
  return *this;
}

CallLine::Place::~Place() {
  leave();
}

asio::awaitable<bool> CallLine::Place::turn() const {
  if (!state_) {
    return turn_now();
  }
  return await_turn(state_, number_);
}

void CallLine::Place::leave() {
  // Emptying state_ first lets a place end only once: a later call, or the destructor of a
  // moved-from place, finds null.
  const auto state = std::exchange(state_, nullptr);
  if (!state) {
    return;
  }
  std::vector<detail::WaitQueue::Completion> woken;
  {
    MutexLock lock(state->queue.mutex);
    if (number_ != state->serving) {
      state->ended.insert(number_);
      return;
    }
    ++state->serving;
    // Skips places that ended early: with 1 and 2 in ended, the end of place 0 takes serving from
    // 1 to 3.
    while (state->ended.erase(state->serving) != 0) {
      ++state->serving;
    }
    woken = state->queue.take_up_to(static_cast<std::int64_t>(state->serving));
  }
  detail::complete_all(std::move(woken));
}

CallLine::Place CallLines::join(std::string_view kind) {
  MutexLock lock(mutex_);
  auto found = lines_.find(kind);
  if (found == lines_.end()) {
    found = lines_.emplace(std::string(kind), CallLine{}).first;
  }
  return found->second.join();
}

}  // namespace kovra::runtime::async
