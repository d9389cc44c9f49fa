/*
 * Judges failures by their times alone: ViewRecovery grants recoveries within a sliding window,
 * and UnresponsiveEpisodes moves a silent renderer from waiting to reload to rebuild. Neither
 * reads a clock; the caller passes `now`, which test_window_clock can supply from an environment
 * variable.
 */
#include "app/win32/view_recovery.h"

#include "platform/base/win32/utf16.h"

#include <windows.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace kovra::app {

namespace {

std::optional<std::int64_t> clock_variable() {
  wchar_t value[32] = {};
  const DWORD size = ::GetEnvironmentVariableW(kWindowClockVariable, value, 32);
  // A value too long for the buffer returns the size it needs, so 32 or more means nothing was
  // read.
  if (size == 0 || size >= 32)
    return std::nullopt;
  const std::string digits = platform::to_utf8(std::wstring_view(value, size));
  std::int64_t milliseconds = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
  if (error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return milliseconds;
}

}  // namespace

bool ViewRecovery::allow(Clock::time_point now, ViewFailure failure) {
  while (!recent_.empty() && now - recent_.front().at >= span_)
    recent_.pop_front();
  // Noted before the bound is checked, so that recent() also reports a refused failure, which
  // never enters recent_.
  last_ = failure;
  if (recent_.size() >= limit_)
    return false;
  recent_.push_back({.at = now, .failure = failure});
  return true;
}

RunningFailures ViewRecovery::recent() const {
  RunningFailures seen;
  const auto note = [&seen](ViewFailure failure) {
    (failure == ViewFailure::PageHung ? seen.page_hung : seen.process_ended) = true;
  };
  for (const Counted& counted : recent_)
    note(counted.failure);
  if (last_)
    note(*last_);
  return seen;
}

UnresponsiveEpisodes::Step UnresponsiveEpisodes::report(Clock::time_point now) {
  const bool answered_between = began_ && now - last_ > quiet_;
  last_ = now;
  if (!began_ || answered_between) {
    began_ = now;
    // answered() leaves reloaded_ set; kept here, it would make the new episode skip its reload.
    reloaded_.reset();
    return Step::Began;
  }
  if (!reloaded_) {
    // With a 30 s span, reports at 0, 15, 30, 45 and 60 s give Began, Waiting, Reload, Waiting,
    // Rebuild.
    if (now - *began_ < span_)
      return Step::Waiting;
    reloaded_ = now;
    return Step::Reload;
  }
  if (now - *reloaded_ < span_)
    return Step::Waiting;
  began_.reset();
  return Step::Rebuild;
}

std::function<ViewRecovery::Clock::time_point()> test_window_clock() {
  if (!clock_variable())
    return nullptr;
  return [] {
    return ViewRecovery::Clock::time_point(std::chrono::milliseconds(clock_variable().value_or(0)));
  };
}

}  // namespace kovra::app
