#include "runtime/async/async_mutex.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>

namespace kovra::runtime::async {

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    unlock();
    state_ = std::move(other.state_);
  }
  return *this;
}

AsyncMutex::Guard::~Guard() {
  unlock();
}

void AsyncMutex::Guard::unlock() {
  if (auto state = std::move(state_)) {
    AsyncMutex::release(state);
  }
}

AsyncMutex::AsyncMutex() : state_(std::make_shared<State>()) {}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  MutexLock lock(state_->mutex);
  // While anyone waits the lock is held (a release hands it over), so a free lock has no line.
  if (state_->locked) {
    return std::nullopt;
  }
  state_->locked = true;
  return Guard(state_);
}

void AsyncMutex::enqueue(const std::shared_ptr<State>& state, Completion completion,
                         asio::cancellation_slot slot, detail::PendingWaits& pending) {
  MutexLock lock(state->mutex);
  if (!state->locked) {
    state->locked = true;
    lock.unlock();
    completion(asio::error_code{}, Guard(state));
    return;
  }
  const auto id = state->next_id++;
  auto registration = pending.add([weak = std::weak_ptr<State>(state), id] {
    if (const auto st = weak.lock()) {
      (void)leave(st, id);  // destroyed unrun, outside the lock
    }
  });
  state->line.push_back(Waiter{id, std::move(completion), std::move(registration)});
  if (slot.is_connected()) {
    slot.assign([state, id](asio::cancellation_type) { cancel(state, id); });
  }
}

void AsyncMutex::release(const std::shared_ptr<State>& state) {
  MutexLock lock(state->mutex);
  if (state->line.empty()) {
    state->locked = false;
    return;
  }
  // Stays locked: ownership passes to the oldest waiter.
  Completion next = std::move(state->line.front().completion);
  state->line.pop_front();
  lock.unlock();
  next(asio::error_code{}, Guard(state));
}

AsyncMutex::Completion AsyncMutex::leave(const std::shared_ptr<State>& state, std::uint64_t id) {
  MutexLock lock(state->mutex);
  const auto it = std::find_if(state->line.begin(), state->line.end(),
                               [id](const Waiter& w) { return w.id == id; });
  if (it == state->line.end()) {
    return nullptr;  // already handed the lock; its guard will release it
  }
  Completion completion = std::move(it->completion);
  state->line.erase(it);
  return completion;
}

void AsyncMutex::cancel(const std::shared_ptr<State>& state, std::uint64_t id) {
  if (auto completion = leave(state, id)) {
    completion(asio::error::operation_aborted, Guard{});
  }
}

asio::awaitable<std::optional<AsyncMutex::Guard>> AsyncMutex::lock() {
  return [](std::shared_ptr<State> state) -> asio::awaitable<std::optional<Guard>> {
    auto [ec, guard] =
        co_await async_lock_on(std::move(state), asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) {
      co_return std::nullopt;
    }
    co_return std::move(guard);
  }(state_);
}

bool AsyncMutex::locked() const {
  MutexLock lock(state_->mutex);
  return state_->locked;
}

std::size_t AsyncMutex::waiters() const {
  MutexLock lock(state_->mutex);
  return state_->line.size();
}

}  // namespace kovra::runtime::async
