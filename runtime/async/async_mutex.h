#pragma once

// An asynchronous lock for whole actions (the coordinator's action locks). Waiters are served first
// come, first served: a release hands the lock straight to the oldest waiter, so a newcomer can
// never overtake. A waiting lock can be cancelled (a losing race branch), which takes it out of the
// line. The lock is held by a Guard and released when the Guard ends.

#include "runtime/async/wait_queue.h"

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>

#include <deque>
#include <memory>
#include <optional>

namespace kovra::runtime::async {

class AsyncMutex {
  struct State;

 public:
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard();

    [[nodiscard]] bool owns_lock() const { return state_ != nullptr; }
    void unlock();

   private:
    friend class AsyncMutex;
    explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  AsyncMutex();
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  [[nodiscard]] std::optional<Guard> try_lock();

  // Completion signature void(asio::error_code, Guard): the guard on success; operation_aborted and
  // an empty guard when the waiter was cancelled while in line. A guard handed over but never
  // delivered (its handler destroyed) releases the lock on its own.
  template <class Token>
  auto async_lock(Token&& token) {
    return async_lock_on(state_, std::forward<Token>(token));
  }

  // Waits for the lock; none when the awaiting operation was cancelled while in line.
  [[nodiscard]] asio::awaitable<std::optional<Guard>> lock();

  [[nodiscard]] bool locked() const;
  [[nodiscard]] std::size_t waiters() const;

 private:
  using Completion = std::move_only_function<void(asio::error_code, Guard)>;
  struct Waiter {
    std::uint64_t id;
    Completion completion;
    detail::PendingWaits::Registration registration;
  };
  struct State {
    Mutex mutex;
    bool locked KOVRA_GUARDED_BY(mutex) = false;
    std::deque<Waiter> line KOVRA_GUARDED_BY(mutex);
    std::uint64_t next_id KOVRA_GUARDED_BY(mutex) = 0;
  };

  template <class Token>
  static auto async_lock_on(std::shared_ptr<State> state, Token&& token) {
    return asio::async_initiate<Token, void(asio::error_code, Guard)>(
        [](auto handler, std::shared_ptr<State> st) {
          auto slot = asio::get_associated_cancellation_slot(handler);
          auto& pending = detail::pending_waits_for(handler);
          enqueue(st, detail::posting_completion<asio::error_code, Guard>(std::move(handler)), slot,
                  pending);
        },
        token, std::move(state));
  }
  static void enqueue(const std::shared_ptr<State>& state, Completion completion,
                      asio::cancellation_slot slot, detail::PendingWaits& pending);
  // Takes the waiter out of the line; empty when it has left it already.
  static Completion leave(const std::shared_ptr<State>& state, std::uint64_t id);
  static void release(const std::shared_ptr<State>& state);
  static void cancel(const std::shared_ptr<State>& state, std::uint64_t id);

  std::shared_ptr<State> state_;
};

}  // namespace kovra::runtime::async
