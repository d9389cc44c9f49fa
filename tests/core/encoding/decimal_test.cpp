/*
 * Runs each text through both decimal parsers with the same upper limit, to show where they agree
 * and where they differ.
 */
#include "core/encoding/decimal.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kovra::core {
namespace {

TEST(Decimal, Table) {
  constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
  struct Row {
    std::string text;
    std::uint64_t max;
    // The expected results of parse_digits_up_to and parse_plus_decimal, in that order; they part
    // only at "+7".
    std::optional<std::uint64_t> digits, plus;
  };
  // The limit is inclusive and applies to the value, so "0000255" passes at 255.
  // 18446744073709551616 is one past the 64-bit maximum and must be refused, not wrapped to 0.
  const Row rows[] = {
      {"0", 0, 0, 0},
      {"1", 0, std::nullopt, std::nullopt},
      {"9", 5, std::nullopt, std::nullopt},
      {"255", 255, 255, 255},
      {"256", 255, std::nullopt, std::nullopt},
      {"0000255", 255, 255, 255},
      {"18446744073709551615", u64max, u64max, u64max},
      {"18446744073709551616", u64max, std::nullopt, std::nullopt},
      {"99999999999999999999", u64max, std::nullopt, std::nullopt},
      {"+7", u64max, std::nullopt, 7},
      {"++7", u64max, std::nullopt, std::nullopt},
      {"+", u64max, std::nullopt, std::nullopt},
      {"", u64max, std::nullopt, std::nullopt},
      {"-1", u64max, std::nullopt, std::nullopt},
      {" 1", u64max, std::nullopt, std::nullopt},
      {"1a", u64max, std::nullopt, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parse_digits_up_to(row.text, row.max), row.digits) << row.text;
    EXPECT_EQ(parse_plus_decimal(row.text, row.max), row.plus) << row.text;
  }
}

}  // namespace
}  // namespace kovra::core
