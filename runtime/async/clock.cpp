/*
 * Does deadline arithmetic that saturates instead of overflowing, and sleeps on an Asio timer
 * until such a deadline.
 */
#include "runtime/async/clock.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace kovra::runtime::async {

Clock::time_point saturating_add(Clock::time_point now, Clock::duration d) {
  if (d <= Clock::duration::zero()) {
    return now;
  }
  // Compares with the room left, since the sum itself could overflow: with 10 ticks left, 11 gives
  // max and 10 still adds.
  if (d > Clock::time_point::max() - now) {
    return Clock::time_point::max();
  }
  return now + d;
}

Clock::time_point Clock::deadline_after(duration d) const {
  return saturating_add(now(), d);
}

Clock::time_point SteadyClock::now() const {
  return std::chrono::steady_clock::now();
}

asio::awaitable<void> SteadyClock::sleep_until(time_point deadline) {
  asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
  // as_tuple returns a cancellation as an error code instead of throwing it.
  auto [ec] = co_await timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
  (void)ec;  // expired or cancelled: either way the sleep is over
}

}  // namespace kovra::runtime::async
