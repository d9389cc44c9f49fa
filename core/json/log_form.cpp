/*
 * Holds two independent formatters: one joins the words of an underscored spelling, the other
 * writes a duration in the largest of four units that it reaches.
 */
#include "core/json/log_form.h"

#include <cstdint>

namespace kovra::core {

// Gives "LaunchIntent" for "launch_intent" and "HttpError" for "HTTP_ERROR". A digit also ends the
// word start, so "2d_map" becomes "2dMap".
std::string log_name_of(std::string_view spelling) {
  std::string out;
  out.reserve(spelling.size());
  bool word_start = true;
  for (const char c : spelling) {
    if (c == '_') {
      word_start = true;
      continue;
    }
    if (word_start && c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if (!word_start && c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      out.push_back(c);
    }
    word_start = false;
  }
  return out;
}

namespace {

// `whole`, then `fraction` (of `digits` decimal places) without its trailing zeros, then the unit.
void append_decimal(std::string& out, std::uint64_t whole, std::uint64_t fraction, int digits,
                    std::string_view unit) {
  out += std::to_string(whole);
  if (fraction != 0) {
    // Filled from the right to keep leading zeros: 1'050'000'000 ns has the fraction 50'000'000,
    // giving "050000000", then "05" and "1.05s".
    std::string places(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
      places[static_cast<std::size_t>(i)] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    places.erase(places.find_last_not_of('0') + 1);
    out.push_back('.');
    out += places;
  }
  out.append(unit);
}

}  // namespace

void append_log_duration(std::string& out, std::chrono::nanoseconds d) {
  std::int64_t count = d.count();
  std::uint64_t ns = 0;
  if (count < 0) {
    out.push_back('-');
    // Negated as unsigned because the lowest int64 has no positive counterpart and signed negation
    // would overflow.
    ns = 0 - static_cast<std::uint64_t>(count);
  } else {
    ns = static_cast<std::uint64_t>(count);
  }
  constexpr std::uint64_t kSecond = 1'000'000'000;
  constexpr std::uint64_t kMilli = 1'000'000;
  constexpr std::uint64_t kMicro = 1'000;
  // Nothing is rounded, so 999'999 ns stays in microseconds as 999.999.
  if (ns >= kSecond) {
    append_decimal(out, ns / kSecond, ns % kSecond, 9, "s");
  } else if (ns >= kMilli) {
    append_decimal(out, ns / kMilli, ns % kMilli, 6, "ms");
  } else if (ns >= kMicro) {
    append_decimal(out, ns / kMicro, ns % kMicro, 3, "\xc2\xb5s");  // U+00B5 MICRO SIGN
  } else {
    // Zero also ends here, as "0ns".
    append_decimal(out, ns, 0, 0, "ns");
  }
}

}  // namespace kovra::core
