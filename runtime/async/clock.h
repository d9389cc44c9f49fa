#pragma once

// Time as the runtime sees it. Every sleep and deadline goes through a Clock, so the program runs
// on the steady clock and tests on a manual clock that they move by hand; timers follow whichever
// clock they were asked of. Wall time (Unix seconds for files and the screen) comes from the
// platform's WallClock (platform/base/clock.h), which tests replace as well.

#include <asio/awaitable.hpp>

#include <chrono>

namespace kovra::runtime::async {

class Clock {
 public:
  using duration = std::chrono::steady_clock::duration;
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;

  [[nodiscard]] virtual time_point now() const = 0;

  // Completes once now() has reached `deadline`, or early when the awaiting operation is cancelled
  // (a losing branch of a race). Never throws.
  virtual asio::awaitable<void> sleep_until(time_point deadline) = 0;

  asio::awaitable<void> sleep_for(duration d) { return sleep_until(deadline_after(d)); }

  // now() + d, held at the largest instant instead of overflowing.
  [[nodiscard]] time_point deadline_after(duration d) const;
};

// now + d without overflow: a policy may ask for a limit far beyond any real clock.
[[nodiscard]] Clock::time_point saturating_add(Clock::time_point now, Clock::duration d);

// The monotonic clock of the program; sleeps are Asio steady timers on the awaiting coroutine's
// executor.
class SteadyClock final : public Clock {
 public:
  [[nodiscard]] time_point now() const override;
  asio::awaitable<void> sleep_until(time_point deadline) override;
};

}  // namespace kovra::runtime::async
