#include "runtime/async/waits.h"

namespace kovra::runtime::async {

asio::awaitable<WaitResult> wait_round(Clock& clock, CancelSignal cancel, Clock::duration period,
                                       WakeSignal wake) {
  const auto deadline = clock.deadline_after(period);
  const auto outside = co_await asio::this_coro::cancellation_state;
  for (;;) {
    const auto pick =
        detail::pick_ready(std::array{cancel.raised(), clock.now() >= deadline, wake.pending()});
    if (pick == 2u) {
      if (wake.try_consume()) {
        co_return WaitResult::Woken;
      }
      continue;  // taken by someone else after the look: look again
    }
    if (pick) {
      co_return *pick == 0 ? WaitResult::Cancelled : WaitResult::Slept;
    }
    if (detail::cancelled_from_outside(outside)) {
      co_return WaitResult::Cancelled;
    }
    co_await detail::first_of(cancel.wait(), clock.sleep_until(deadline), wake.wait_pending());
  }
}

asio::awaitable<WaitResult> sleep_or_cancel(Clock& clock, CancelSignal cancel,
                                            Clock::duration period) {
  const auto deadline = clock.deadline_after(period);
  const auto outside = co_await asio::this_coro::cancellation_state;
  for (;;) {
    const auto pick = detail::pick_ready(std::array{cancel.raised(), clock.now() >= deadline});
    if (pick) {
      co_return *pick == 0 ? WaitResult::Cancelled : WaitResult::Slept;
    }
    if (detail::cancelled_from_outside(outside)) {
      co_return WaitResult::Cancelled;
    }
    co_await detail::first_of(cancel.wait(), clock.sleep_until(deadline));
  }
}

namespace detail {

asio::awaitable<void> wait_all(std::vector<std::shared_ptr<ChildBase>> children) {
  std::optional<bool> threw_if_cancelled;  // set once the cancellation was passed on
  const auto outside = co_await asio::this_coro::cancellation_state;
  for (const auto& child : children) {
    while (!child->done()) {
      if (!threw_if_cancelled && cancelled_from_outside(outside)) {
        // Keep waiting for the members as they stop, instead of throwing out of the join.
        threw_if_cancelled = co_await asio::this_coro::throw_if_cancelled();
        co_await asio::this_coro::throw_if_cancelled(false);
        for (const auto& c : children) {
          c->abandon();
        }
      }
      co_await child->wait_done();
    }
  }
  if (threw_if_cancelled) {
    co_await asio::this_coro::throw_if_cancelled(*threw_if_cancelled);
  }
}

}  // namespace detail

asio::awaitable<void> join_all(std::vector<asio::awaitable<void>> tasks) {
  const auto ex = co_await asio::this_coro::executor;
  std::vector<std::shared_ptr<detail::Child<std::monostate>>> children;
  children.reserve(tasks.size());
  for (auto& task : tasks) {
    children.push_back(detail::Child<std::monostate>::start(ex, detail::as_unit(std::move(task))));
  }
  std::vector<std::shared_ptr<detail::ChildBase>> members(children.begin(), children.end());
  co_await detail::wait_all(std::move(members));
  for (auto& child : children) {
    (void)child->take();
  }
}

}  // namespace kovra::runtime::async
