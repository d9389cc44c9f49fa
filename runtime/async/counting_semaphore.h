#pragma once

// A fixed number of permits shared by tasks (the live-server queries run at most four at a time).
// Waiters are served first come, first served: a returned permit goes straight to the oldest
// waiter, so a newcomer never overtakes. Closing the semaphore ends every waiter without a permit
// and refuses later ones; permits held at that moment stay valid until they are returned. A waiting
// acquire can be cancelled (a losing race branch), which takes it out of the line.

#include "runtime/async/mutex.h"
#include "runtime/async/wait_queue.h"

#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kovra::runtime::async {

class CountingSemaphore {
  struct State;

 public:
  // One permit; returned when the Permit ends or release() is called.
  class Permit {
   public:
    Permit() = default;
    Permit(Permit&& other) noexcept = default;
    Permit& operator=(Permit&& other) noexcept;
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    ~Permit();

    [[nodiscard]] bool held() const { return state_ != nullptr; }
    void release();

   private:
    friend class CountingSemaphore;
    explicit Permit(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  explicit CountingSemaphore(std::size_t permits);
  CountingSemaphore(const CountingSemaphore&) = delete;
  CountingSemaphore& operator=(const CountingSemaphore&) = delete;

  // A permit when one is free, nobody waits and the semaphore is open.
  [[nodiscard]] std::optional<Permit> try_acquire();

  // Completion signature void(asio::error_code, Permit): the permit on success; operation_aborted
  // and an empty permit when the waiter was cancelled while in line; shut_down and an empty permit
  // when the semaphore is or becomes closed. A permit handed over but never delivered (its handler
  // destroyed) returns on its own.
  template <class Token>
  auto async_acquire(Token&& token) {
    return async_acquire_on(state_, std::forward<Token>(token));
  }

  // Waits for a permit; none when the semaphore was closed or the awaiting operation cancelled.
  [[nodiscard]] asio::awaitable<std::optional<Permit>> acquire();

  // Ends every waiter without a permit; later acquires get none at once.
  void close();

  [[nodiscard]] bool closed() const;
  [[nodiscard]] std::size_t available() const;
  [[nodiscard]] std::size_t waiters() const;

 private:
  using Completion = std::move_only_function<void(asio::error_code, Permit)>;
  struct Waiter {
    std::uint64_t id;
    Completion completion;
    detail::PendingWaits::Registration registration;
  };
  struct State {
    Mutex mutex;
    std::size_t available KOVRA_GUARDED_BY(mutex) = 0;
    bool closed KOVRA_GUARDED_BY(mutex) = false;
    std::deque<Waiter> line KOVRA_GUARDED_BY(mutex);
    std::uint64_t next_id KOVRA_GUARDED_BY(mutex) = 0;
  };

  template <class Token>
  static auto async_acquire_on(std::shared_ptr<State> state, Token&& token) {
    return asio::async_initiate<Token, void(asio::error_code, Permit)>(
        [](auto handler, std::shared_ptr<State> st) {
          auto slot = asio::get_associated_cancellation_slot(handler);
          auto& pending = detail::pending_waits_for(handler);
          enqueue(st, detail::posting_completion<asio::error_code, Permit>(std::move(handler)),
                  slot, pending);
        },
        token, std::move(state));
  }
  static void enqueue(const std::shared_ptr<State>& state, Completion completion,
                      asio::cancellation_slot slot, detail::PendingWaits& pending);
  // Takes the waiter out of the line; empty when it has left it already.
  static Completion leave(const std::shared_ptr<State>& state, std::uint64_t id);
  static void give_back(const std::shared_ptr<State>& state);
  static void cancel(const std::shared_ptr<State>& state, std::uint64_t id);

  std::shared_ptr<State> state_;
};

}  // namespace kovra::runtime::async
