#pragma once

// How often the window makes its web view well again after a process of it failed: a page that
// fails again and again ends the window with its failure told, instead of reloading for ever.

#include <chrono>
#include <cstddef>
#include <deque>

namespace kovra::app {

class ViewRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  // At most `limit` recoveries within any `span`.
  ViewRecovery(std::size_t limit, Clock::duration span) : limit_(limit), span_(span) {}

  // Whether one more recovery at `now` stays within the bound; it is counted when it does.
  [[nodiscard]] bool allow(Clock::time_point now);

 private:
  std::size_t limit_;
  Clock::duration span_;
  std::deque<Clock::time_point> recent_;
};

// The window's bound: a fourth failure within ten minutes ends it.
inline constexpr std::size_t kViewRecoveryLimit = 3;
inline constexpr std::chrono::minutes kViewRecoverySpan{10};

}  // namespace kovra::app
