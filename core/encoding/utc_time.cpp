/*
 * Checks a UTC timestamp by position, then turns its date into a day count and adds the time of
 * day. The shape is verified before any number is read, and the ranges before any calendar
 * arithmetic.
 */
#include "core/encoding/utc_time.h"

namespace kovra::core {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The number written by the digits at [pos, pos + count); the caller has checked they are digits.
unsigned digits_at(std::string_view text, std::size_t pos, std::size_t count) {
  unsigned n = 0;
  for (std::size_t i = pos; i < pos + count; ++i)
    n = n * 10 + static_cast<unsigned>(text[i] - '0');
  return n;
}

bool is_leap(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned month_length(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table, so it must already be known to lie in 1 to 12.
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Howard Hinnant's algorithm: years counted from March so that the leap day ends the year.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1 and
  // year 399 of that era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
  // 719468 is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<std::uint64_t> parse_utc_timestamp(std::string_view text) {
  // Twenty characters is the form without a fraction; twenty-one could hold only a "." with no
  // digit after it. This test also makes the fixed positions below valid to index.
  if (text.size() < 20 || text.size() == 21 || text.back() != 'Z')
    return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  for (std::size_t pos : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u}) {
    if (!is_digit(text[pos]))
      return std::nullopt;
  }
  if (text.size() > 20) {
    if (text[19] != '.')
      return std::nullopt;
    for (std::size_t pos = 20; pos + 1 < text.size(); ++pos) {
      if (!is_digit(text[pos]))
        return std::nullopt;
    }
  }
  const unsigned year = digits_at(text, 0, 4);
  const unsigned month = digits_at(text, 5, 2);
  const unsigned day = digits_at(text, 8, 2);
  const unsigned hour = digits_at(text, 11, 2);
  const unsigned minute = digits_at(text, 14, 2);
  const unsigned second = digits_at(text, 17, 2);
  // The month is tested before month_length uses it, and the year limit keeps the day count from
  // going negative before it is cast to unsigned.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > month_length(year, month))
    return std::nullopt;
  if (hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  const auto days = static_cast<std::uint64_t>(days_from_civil(year, month, day));
  return days * 86400 + hour * 3600ull + minute * 60ull + second;
}

}  // namespace kovra::core
