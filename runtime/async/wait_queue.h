#pragma once

// The pending waits of one primitive. Every primitive here (latch, cancel signal, wake signal,
// watch channel, manual clock) keeps its waiters in a WaitQueue whose small lock also guards the
// primitive's own fields, so "check the condition, else queue the waiter" is one step and no change
// can slip between the two.
//
// Completing a wait never runs the waiter: it posts the waiter's handler to the waiter's own
// executor. The code that completes a wait may hold a lock of its own (a wake signalled under the
// state lock), and a waiter resumed inline would run under that lock.

#include "runtime/async/mutex.h"
#include "runtime/async/pending_waits.h"

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_type.hpp>
#include <asio/error.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kovra::runtime::async::detail {

// Wraps a completion handler so that calling the result posts the handler, with the given
// arguments, to the handler's executor. The executor counts as busy while the wait is pending, as
// it does for Asio's own operations.
template <class... Args, class Handler>
std::move_only_function<void(Args...)> posting_completion(Handler handler) {
  auto work = asio::prefer(asio::get_associated_executor(handler),
                           asio::execution::outstanding_work.tracked);
  return [handler = std::move(handler), work = std::move(work)](Args... args) mutable {
    asio::post(work, [handler = std::move(handler), ... args = std::move(args)]() mutable {
      std::move(handler)(std::move(args)...);
    });
  };
}

class WaitQueue {
 public:
  using Completion = std::move_only_function<void(asio::error_code)>;
  using Id = std::uint64_t;

  // Guards the queue and the fields of the primitive that owns it. Leaf lock: nothing is called
  // while it is held except the primitive's own bookkeeping.
  mutable Mutex mutex;

  // `key` orders waits where the owner needs it (a sleep's deadline). `registration` keeps the wait
  // on its context's list of pending waits while it is queued.
  [[nodiscard]] Id next_id() KOVRA_REQUIRES(mutex) { return next_id_++; }
  void add(Id id, Completion completion, std::int64_t key, PendingWaits::Registration registration)
      KOVRA_REQUIRES(mutex);
  // The wait with that id; empty when it has left the queue already.
  [[nodiscard]] Completion take(Id id) KOVRA_REQUIRES(mutex);
  [[nodiscard]] std::vector<Completion> take_all() KOVRA_REQUIRES(mutex);
  [[nodiscard]] std::vector<Completion> take_up_to(std::int64_t key) KOVRA_REQUIRES(mutex);
  [[nodiscard]] std::optional<std::int64_t> smallest_key() const KOVRA_REQUIRES(mutex);
  [[nodiscard]] std::size_t size() const KOVRA_REQUIRES(mutex) { return entries_.size(); }

 private:
  struct Entry {
    Id id;
    std::int64_t key;
    Completion completion;
    PendingWaits::Registration registration;
  };
  std::vector<Entry> entries_ KOVRA_GUARDED_BY(mutex);
  Id next_id_ KOVRA_GUARDED_BY(mutex) = 0;
};

// Completes every wait with `ec`. Call it after releasing the queue's lock.
void complete_all(std::vector<WaitQueue::Completion> waits, asio::error_code ec = {});

// Applies `change` to the owner's fields under the queue's lock, then wakes every waiter (outside
// it). `change` says so with `mutex.assert_held()` for the analysis.
template <class Change>
void change_and_wake_all(WaitQueue& queue, Change change) {
  std::vector<WaitQueue::Completion> waits;
  {
    MutexLock lock(queue.mutex);
    change();
    waits = queue.take_all();
  }
  complete_all(std::move(waits));
}

// Removes a wait whose waiter was cancelled and completes it with operation_aborted; a wait that
// was completed already is left alone.
void cancel_wait(WaitQueue& queue, WaitQueue::Id id);

// Removes a wait whose context shuts down and destroys its handler unrun.
void drop_wait(const std::weak_ptr<WaitQueue>& queue, WaitQueue::Id id);

// Starts a wait on `queue`. `ready` is evaluated under the queue's lock (it says so with
// `mutex.assert_held()` when it reads guarded fields): when it holds, the wait
// completes at once (posted all the same); otherwise the wait stays queued until its owner
// completes it or the waiter's cancellation slot fires. `queue` may alias a larger state that it
// keeps alive.
template <class Token, class Ready>
auto async_wait_on(std::shared_ptr<WaitQueue> queue, Ready ready, std::int64_t key, Token&& token) {
  return asio::async_initiate<Token, void(asio::error_code)>(
      [](auto handler, std::shared_ptr<WaitQueue> q, Ready is_ready, std::int64_t k) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        auto& pending = pending_waits_for(handler);
        auto completion = posting_completion<asio::error_code>(std::move(handler));
        MutexLock lock(q->mutex);
        if (is_ready()) {
          lock.unlock();
          completion(asio::error_code{});
          return;
        }
        const auto id = q->next_id();
        q->add(id, std::move(completion), k,
               pending.add([weak = std::weak_ptr<WaitQueue>(q), id] { drop_wait(weak, id); }));
        // Installed under the lock: nobody can complete (and so resume) the waiter before its
        // cancellation handler is in place.
        if (slot.is_connected()) {
          slot.assign([q, id](asio::cancellation_type) { cancel_wait(*q, id); });
        }
      },
      token, std::move(queue), std::move(ready), key);
}

// The coroutine form of async_wait_on. It ends quietly when the waiter is cancelled, so a losing
// branch of a race simply ends; callers look at the primitive itself to learn what happened.
template <class Ready>
asio::awaitable<void> wait_on(std::shared_ptr<WaitQueue> queue, Ready ready, std::int64_t key = 0) {
  auto [ec] = co_await async_wait_on(std::move(queue), std::move(ready), key,
                                     asio::experimental::as_tuple(asio::use_awaitable));
  (void)ec;
}

}  // namespace kovra::runtime::async::detail
