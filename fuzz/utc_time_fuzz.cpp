// Feeds arbitrary bytes to the RFC 3339 reader and checks it against the C library: a text is
// accepted exactly when it has the one form taken and names a real UTC time from 1970 on (which
// timegm and gmtime_r confirm by giving the same fields back), and then it reads as timegm's
// answer. The first bytes also pick a date for the day counter, checked against timegm as well.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "core/encoding/utc_time.h"
#include "fuzz/fuzz_support.h"

namespace {

using kovra::fuzz::check;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int number(std::string_view digits) {
  int n = 0;
  for (const char c : digits)
    n = n * 10 + (c - '0');
  return n;
}

// The reading the C library gives, or none when the text is not of the form or names no real time.
std::optional<std::int64_t> reference(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (text.size() < 20 || text.back() != 'Z')
    return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == 'd' ? !is_digit(text[i]) : text[i] != kShape[i])
      return std::nullopt;
  }
  const std::string_view rest = text.substr(19, text.size() - 20);  // between the seconds and "Z"
  if (!rest.empty() &&
      (rest.size() < 2 || rest[0] != '.' || !std::ranges::all_of(rest.substr(1), is_digit))) {
    return std::nullopt;
  }
  std::tm fields{};
  fields.tm_year = number(text.substr(0, 4)) - 1900;
  fields.tm_mon = number(text.substr(5, 2)) - 1;
  fields.tm_mday = number(text.substr(8, 2));
  fields.tm_hour = number(text.substr(11, 2));
  fields.tm_min = number(text.substr(14, 2));
  fields.tm_sec = number(text.substr(17, 2));
  const std::tm asked = fields;
  const std::time_t t = timegm(&fields);
  std::tm back{};
  if (gmtime_r(&t, &back) == nullptr)
    return std::nullopt;
  if (back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon ||
      back.tm_mday != asked.tm_mday || back.tm_hour != asked.tm_hour ||
      back.tm_min != asked.tm_min || back.tm_sec != asked.tm_sec || t < 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto parsed = kovra::core::parse_utc_timestamp(text);
  const auto expected = reference(text);
  check(parsed.has_value() == expected.has_value());
  if (parsed)
    check(static_cast<std::int64_t>(*parsed) == *expected);

  if (size >= 4) {
    // Years -32768 to 32767, and a day that every month has.
    const auto year =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(data[0] | (data[1] << 8)));
    const unsigned month = data[2] % 12u + 1;
    const unsigned day = data[3] % 28u + 1;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = static_cast<int>(month) - 1;
    fields.tm_mday = static_cast<int>(day);
    check(kovra::core::days_from_civil(year, month, day) * 86400 == timegm(&fields));
  }
  return 0;
}
