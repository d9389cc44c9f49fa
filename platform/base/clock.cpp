#include "platform/base/clock.h"

#include <fmt/format.h>

namespace kovra::platform {

namespace {

struct CivilDate {
  std::uint64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 to a Gregorian date, after Howard Hinnant's civil_from_days (days are never
// negative here).
CivilDate civil_from_days(std::uint64_t days_since_epoch) {
  const std::uint64_t z = days_since_epoch + 719468;
  const std::uint64_t era = z / 146097;
  const std::uint64_t doe = z - era * 146097;
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  const std::uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::uint64_t unix_seconds(std::chrono::system_clock::time_point time) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::uint64_t WallClock::unix_now() const {
  return platform::unix_seconds(now());
}

std::optional<std::uint64_t> WallClock::unix_seconds() const {
  const auto time = now();
  if (time < std::chrono::system_clock::time_point())
    return std::nullopt;
  return platform::unix_seconds(time);
}

std::chrono::system_clock::time_point SystemWallClock::now() const {
  return std::chrono::system_clock::now();
}

std::shared_ptr<const WallClock> system_wall_clock() {
  static const auto clock = std::make_shared<const SystemWallClock>();
  return clock;
}

std::string format_utc_stamp(std::uint64_t unix_seconds) {
  const std::uint64_t days = unix_seconds / 86400;
  const std::uint64_t second_of_day = unix_seconds % 86400;
  const CivilDate date = civil_from_days(days);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day,
                     second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
}

}  // namespace kovra::platform
