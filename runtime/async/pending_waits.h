#pragma once

// The pending waits of the runtime's primitives, kept per execution context. When the context is
// destroyed, the handlers of waits still pending are destroyed unrun, as Asio does with its own
// operations. A waiting coroutine may own the very primitive it waits on (a loop holds the
// coordinator, which holds the loop's wake signal, which holds the loop's handler); without this
// the circle would outlive the context.

#include "runtime/async/mutex.h"

#include <asio/associated_executor.hpp>
#include <asio/execution/context.hpp>
#include <asio/execution_context.hpp>
#include <asio/query.hpp>

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace kovra::runtime::async::detail {

class PendingWaits final : public asio::execution_context::service {
 public:
  static asio::execution_context::id id;

  explicit PendingWaits(asio::execution_context& context);

  // Keeps a wait on the list while it lives; ending it takes the wait off.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();

   private:
    friend class PendingWaits;
    Registration(PendingWaits* owner, std::uint64_t entry) : owner_(owner), key_(entry) {}
    PendingWaits* owner_ = nullptr;
    std::uint64_t key_ = 0;
  };

  // `drop` takes the wait out of its primitive and destroys its handler unrun. It runs at most
  // once, when the context shuts down, without any lock of this list held.
  [[nodiscard]] Registration add(std::move_only_function<void()> drop);

 private:
  void shutdown() override;
  void remove(std::uint64_t entry);

  Mutex mutex_;
  std::unordered_map<std::uint64_t, std::move_only_function<void()>> drops_
      KOVRA_GUARDED_BY(mutex_);
  std::uint64_t next_key_ KOVRA_GUARDED_BY(mutex_) = 0;
  bool shut_down_ KOVRA_GUARDED_BY(mutex_) = false;
};

// The list of the context that runs `handler`.
template <class Handler>
PendingWaits& pending_waits_for(const Handler& handler) {
  auto ex = asio::get_associated_executor(handler);
  return asio::use_service<PendingWaits>(
      asio::query(ex, asio::execution::context_as<asio::execution_context&>));
}

}  // namespace kovra::runtime::async::detail
