#pragma once

// Wall time. Whatever needs the time of day asks a WallClock handed to it: the program passes the
// system's, tests one they set by hand, so a test fixes the time everywhere at once.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kovra::platform {

// Whole seconds since 1970-01-01 00:00:00 UTC; a clock set earlier counts as 0.
[[nodiscard]] std::uint64_t unix_seconds(std::chrono::system_clock::time_point time);

// The one source of wall time. Any thread may read it at any time.
class WallClock {
 public:
  virtual ~WallClock() = default;

  [[nodiscard]] virtual std::chrono::system_clock::time_point now() const = 0;

  // Whole seconds since 1970 UTC, 0 when the clock reads earlier.
  [[nodiscard]] std::uint64_t unix_now() const;
  // The same, or none when the clock reads earlier than 1970.
  [[nodiscard]] std::optional<std::uint64_t> unix_seconds() const;
};

// The system clock. Not blocking.
class SystemWallClock final : public WallClock {
 public:
  [[nodiscard]] std::chrono::system_clock::time_point now() const override;
};

// A system clock for what is handed no other one.
[[nodiscard]] std::shared_ptr<const WallClock> system_wall_clock();

// "2026-01-05T07:03:09Z": UTC in the proleptic Gregorian calendar, the year with at least four
// digits.
[[nodiscard]] std::string format_utc_stamp(std::uint64_t unix_seconds);

}  // namespace kovra::platform
