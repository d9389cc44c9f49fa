/*
 * Counts free permits and keeps a line of waiters in a state shared by the semaphore, its permits
 * and pending acquires. An acquire takes a free permit or joins the line; a returned permit goes
 * to the front waiter or back to the count. Whoever removes a waiter from the line under the lock
 * owns its completion, so a grant, a cancel and a close cannot both complete it. Completions are
 * called after the lock is released.
 */
#include "runtime/async/counting_semaphore.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <vector>

namespace kovra::runtime::async {

CountingSemaphore::Permit& CountingSemaphore::Permit::operator=(Permit&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

CountingSemaphore::Permit::~Permit() {
  release();
}

void CountingSemaphore::Permit::release() {
  // Moving state_ out leaves it null, so a second release or the destructor returns nothing twice.
  if (auto state = std::move(state_)) {
    CountingSemaphore::give_back(state);
  }
}

CountingSemaphore::CountingSemaphore(std::size_t permits) : state_(std::make_shared<State>()) {
  MutexLock lock(state_->mutex);
  state_->available = permits;
}

std::optional<CountingSemaphore::Permit> CountingSemaphore::try_acquire() {
  MutexLock lock(state_->mutex);
  // A free permit with waiters in line cannot happen (a returned permit is handed over), but the
  // line is checked all the same so that nobody is overtaken.
  if (state_->closed || state_->available == 0 || !state_->line.empty()) {
    return std::nullopt;
  }
  --state_->available;
  return Permit(state_);
}

void CountingSemaphore::enqueue(const std::shared_ptr<State>& state, Completion completion,
                                asio::cancellation_slot slot, detail::PendingWaits& pending) {
  MutexLock lock(state->mutex);
  if (state->closed) {
    lock.unlock();
    completion(asio::error::shut_down, Permit{});
    return;
  }
  if (state->available > 0 && state->line.empty()) {
    --state->available;
    // Unlocked first because a permit dropped within the completion comes back through give_back,
    // which locks this same mutex.
    lock.unlock();
    completion(asio::error_code{}, Permit(state));
    return;
  }
  const auto id = state->next_id++;
  // Holds the state weakly, so this callback does not keep it alive; it takes the waiter out by id
  // without calling its completion.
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

void CountingSemaphore::give_back(const std::shared_ptr<State>& state) {
  MutexLock lock(state->mutex);
  if (state->line.empty()) {
    ++state->available;
    return;
  }
  // The permit passes to the oldest waiter without ever being free.
  Completion next = std::move(state->line.front().completion);
  state->line.pop_front();
  lock.unlock();
  // The count stays untouched: with available at 0 and one waiter, it is still 0 afterwards and
  // the line is empty.
  next(asio::error_code{}, Permit(state));
}

CountingSemaphore::Completion CountingSemaphore::leave(const std::shared_ptr<State>& state,
                                                       std::uint64_t id) {
  MutexLock lock(state->mutex);
  const auto it = std::find_if(state->line.begin(), state->line.end(),
                               [id](const Waiter& w) { return w.id == id; });
  if (it == state->line.end()) {
    return nullptr;  // already handed a permit; it returns when dropped
  }
  Completion completion = std::move(it->completion);
  state->line.erase(it);
  return completion;
}

void CountingSemaphore::cancel(const std::shared_ptr<State>& state, std::uint64_t id) {
  // Empty when a grant or a close took the waiter first; the cancel then does nothing.
  if (auto completion = leave(state, id)) {
    completion(asio::error::operation_aborted, Permit{});
  }
}

void CountingSemaphore::close() {
  std::vector<Completion> ended;
  {
    MutexLock lock(state_->mutex);
    state_->closed = true;
    for (auto& waiter : state_->line) {
      ended.push_back(std::move(waiter.completion));
    }
    state_->line.clear();
  }
  // Permits still held raise the count when they return, but closed keeps it from being handed
  // out.
  for (auto& completion : ended) {
    completion(asio::error::shut_down, Permit{});
  }
}

asio::awaitable<std::optional<CountingSemaphore::Permit>> CountingSemaphore::acquire() {
  // The state is a parameter, not a capture, so the coroutine's frame owns it after this temporary
  // lambda is gone.
  return [](std::shared_ptr<State> state) -> asio::awaitable<std::optional<Permit>> {
    auto [ec, permit] = co_await async_acquire_on(
        std::move(state), asio::experimental::as_tuple(asio::use_awaitable));
    if (ec) {
      co_return std::nullopt;
    }
    co_return std::move(permit);
  }(state_);
}

bool CountingSemaphore::closed() const {
  MutexLock lock(state_->mutex);
  return state_->closed;
}

std::size_t CountingSemaphore::available() const {
  MutexLock lock(state_->mutex);
  return state_->available;
}

std::size_t CountingSemaphore::waiters() const {
  MutexLock lock(state_->mutex);
  return state_->line.size();
}

}  // namespace kovra::runtime::async
