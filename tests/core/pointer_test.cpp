/*
 * Checks the small text readers that decide whether a version, a URL or a decimal number from
 * outside is usable. They accept one canonical spelling and answer with an empty optional or false
 * otherwise, without repairing the input. version_if_newer compares two version texts as numbers
 * and returns the required text when the current version does not meet it.
 */
#include "core/pointer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kovra::core {
namespace {

TEST(ParseDottedVersion, TakesThreeCanonicalNumbers) {
  struct Case {
    std::string_view text;
    std::optional<DottedVersion> version;
  };
  // Each part is an unsigned 64-bit number: 18446744073709551615 is the largest that fits, and one
  // more gives no version. A lone 0 is fine but a leading zero is not, so 0.1.5 reads and 1.02.3
  // does not. Signs, spaces and a trailing dot are refused as well.
  const Case cases[] = {
      {"0.1.5", DottedVersion{0, 1, 5}},
      {"10.0.0", DottedVersion{10, 0, 0}},
      {"18446744073709551615.0.1", DottedVersion{18446744073709551615ull, 0, 1}},
      {"18446744073709551616.0.1", std::nullopt},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.02.3", std::nullopt},
      {"1.2.3.", std::nullopt},
      {".1.2", std::nullopt},
      {"1..2", std::nullopt},
      {"+1.2.3", std::nullopt},
      {"-1.2.3", std::nullopt},
      {" 1.2.3", std::nullopt},
      {"1.2.3 ", std::nullopt},
      {"1.2.x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_dotted_version(c.text), c.version) << "text: " << c.text;
  }
}

TEST(VersionIfNewer, ComparesNumerically) {
  using Opt = std::optional<std::string>;
  struct Case {
    std::string_view current;
    Opt required;
    Opt result;
  };
  // Text order would put 0.1.10 before 0.1.5; as numbers, 10 is above 5, so the first row asks for
  // the update. An equal version or no requirement gives no result. The result is the required
  // text itself, which is why the unreadable 1.2 can come back unchanged.
  const Case cases[] = {
      {"0.1.5", "0.1.10", "0.1.10"},
      {"0.1.5", "0.1.5", std::nullopt},
      {"0.1.10", "0.1.9", std::nullopt},
      {"1.0.0", "0.9.9", std::nullopt},
      {"0.9.9", "1.0.0", "1.0.0"},
      {"0.1.5", std::nullopt, std::nullopt},
      {"dev", "0.1.0", "0.1.0"},    // an unreadable own version does not meet a requirement
      {"0.1.5", "1.2", "1.2"},      // nor does an unreadable requirement
  };
  for (const auto& c : cases) {
    // The dash only stands in for an absent requirement in the failure message.
    EXPECT_EQ(version_if_newer(c.current, c.required), c.result) << c.current << " vs " << c.required.value_or("-");
  }
}

TEST(FollowableHttpsUrl, NeedsAHostAndAFileName) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"https://cdn.example.net/eu-1/pointer.json", true},
      {"https://h/p", true},
      {"https://cdn.example.net/pointer.json", true},
      {"https://cdn.example.net", false},  // host only
      {"https://cdn.example.net/", false},
      {"https://cdn.example.net/eu-1/", false},
      {"https://cdn.example.net/eu-1/..", false},
      {"https://cdn.example.net/eu-1/.", false},
      {"https://cdn.example.net/eu-1/...", true},
      {"https:///pointer.json", false},
      {"http://cdn.example.net/pointer.json", false},
      {"HTTPS://cdn.example.net/pointer.json", false},
      {"https://cdn.example.net/pointer.json?x=1", false},
      {"https://cdn.example.net/pointer.json#top", false},
      {"https://cdn.example.net\\pointer.json", false},
      {"https://cdn.example.net/a b.json", false},
      {"https://cdn.example.net/a\tb.json", false},
      {"https://cdn.example.net/a\x7f.json", false},
      {"https://cdn.example.net/caf\xc3\xa9.json", false},
      {"https://", false},
      {"https://h/" + std::string(502, 'a'), true},   // 512 bytes
      {"https://h/" + std::string(503, 'a'), false},  // 513 bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_followable_https_url(c.text), c.accepted) << "url: " << c.text;
  }
}

TEST(ParseDecimalU64, IsCanonical) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
  };
  // A length check alone would not catch overflow: 18446744073709551615 and 99999999999999999999
  // both have 20 digits, but only the first fits in 64 bits. Zero has one spelling, so 00 is
  // refused.
  const Case cases[] = {
      {"0", 0},
      {"1559212036", 1559212036},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"123456789012345678901", std::nullopt},  // 21 digits
      {"0123", std::nullopt},
      {"00", std::nullopt},
      {"12a", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_decimal_u64(c.text), c.value) << "text: " << c.text;
  }
}

}  // namespace
}  // namespace kovra::core
