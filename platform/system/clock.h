#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kovra::platform {

// Whole seconds since 1970-01-01 00:00:00 UTC; a clock set earlier counts as 0.
[[nodiscard]] std::uint64_t unix_seconds(std::chrono::system_clock::time_point time);

// unix_seconds of the system clock now. Not blocking; safe on any thread.
[[nodiscard]] std::uint64_t unix_now();

// "2026-01-05T07:03:09Z": UTC in the proleptic Gregorian calendar, the year with at least four
// digits.
[[nodiscard]] std::string format_utc_stamp(std::uint64_t unix_seconds);

}  // namespace kovra::platform
