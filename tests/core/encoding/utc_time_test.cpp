/*
 * Checks the parser that turns UTC timestamp text into seconds since 1970, or into no value when
 * the text is refused. A table fixes the accepted spellings and the limits of the fields, then a
 * sweep over four centuries compares the day arithmetic with std::chrono.
 */
#include "core/encoding/utc_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace kovra::core {
namespace {

TEST(ParseUtcTimestamp, AcceptsOnlyTheTwoForms) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> seconds;
  };
  // A fraction must consist of digits and is then dropped, not rounded: .9 gives the same
  // 1709208000 as the whole second. Dates before 1970 are refused even when they exist, as
  // 1900-02-28 does, since the unsigned result cannot hold negative seconds.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01T00:00:59Z", 59},
      {"2024-02-29T12:00:00Z", 1709208000},
      {"2024-02-29T12:00:00.123456789Z", 1709208000},
      {"2024-02-29T12:00:00.9Z", 1709208000},
      {"2000-02-29T00:00:00Z", 951782400},  // divisible by 400: a leap year
      {"1900-02-28T00:00:00Z", std::nullopt},
      {"2100-02-29T00:00:00Z", std::nullopt},  // divisible by 100 only: no leap day
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-02-30T00:00:00Z", std::nullopt},
      {"2024-04-31T00:00:00Z", std::nullopt},
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-00-01T00:00:00Z", std::nullopt},
      {"2024-01-00T00:00:00Z", std::nullopt},
      {"2024-01-01T24:00:00Z", std::nullopt},
      {"2024-01-01T00:60:00Z", std::nullopt},
      {"2024-01-01T00:00:60Z", std::nullopt},  // no leap second
      {"1969-12-31T23:59:59Z", std::nullopt},
      {"2024-01-01T00:00:00.Z", std::nullopt},
      {"2024-01-01T00:00:00+00:00", std::nullopt},
      {"2024-01-01T00:00:00z", std::nullopt},
      {"2024-01-01t00:00:00Z", std::nullopt},
      {"2024-01-01 00:00:00Z", std::nullopt},
      {"2024-01-01T00:00Z", std::nullopt},
      {"2024-01-01T00:00:00.1aZ", std::nullopt},
      {"2024-01-01T00:00:00,5Z", std::nullopt},
      {"+024-01-01T00:00:00Z", std::nullopt},
      {"2024-1-01T00:00:00ZZ", std::nullopt},
      {"", std::nullopt},
      {"9999-12-31T23:59:59Z", 253402300799},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_utc_timestamp(c.text), c.seconds) << "text: " << c.text;
  }
}

// The standard library's calendar is the reference for the calendar arithmetic over many days of
// many years (the C library's timegm is not on every system).
TEST(ParseUtcTimestamp, AgreesWithTheStandardCalendar) {
  // Steps of 7 years pass through all four remainders modulo 4, so leap and common years both come
  // up, and a leap day wrongly counted in 2100 would shift the later dates. Day 28 is the highest
  // used because every month has it.
  for (int year = 1970; year <= 2400; year += 7) {
    for (int month = 1; month <= 12; ++month) {
      for (int day : {1, 15, 28}) {
        const std::chrono::sys_days date{std::chrono::year{year} / month / day};
        const auto at =
            date + std::chrono::hours{13} + std::chrono::minutes{7} + std::chrono::seconds{42};
        // Adding seconds made the sum a time point in seconds, so count() needs no conversion; the
        // time of day contributes 13*3600 + 7*60 + 42 = 47262.
        const auto expected = static_cast<std::uint64_t>(at.time_since_epoch().count());
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT13:07:42Z", year, month, day);
        ASSERT_EQ(parse_utc_timestamp(text), expected) << text;
      }
    }
  }
}

}  // namespace
}  // namespace kovra::core
