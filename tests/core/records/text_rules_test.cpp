#include "core/records/text_rules.h"

#include <gtest/gtest.h>

#include "core/encoding/utf8.h"
#include "tests/support/code_points.h"

namespace kovra::core {
namespace {

using test::chars;

TEST(TextRules, StripInvisibleChars) {
  struct Case {
    std::u32string input;
    std::u32string expected;
  };
  const Case cases[] = {
      {U"a\u200Bb", U"ab"},
      {U"two\twords", U"twowords"},
      {U"no\u00A0break", U"no\u00A0break"},
      {U"\U0001F600\uFE0F", U"\U0001F600"},
      {U"\u3164\u3164", U""},
      {std::u32string(U"\u0000a\u001F\u007F\u009F\u00AD\u034F\u061C\u115F\u1160\u180B\u180F", 12),
       U"a"},
      {U"\u200B\u200F\u202A\u202E\u2060\u2064\u2066\u2069\u206A\u206F\u2800\uFE00\uFEFF\uFFA0\uFFF9"
       U"\uFFFB",
       U""},
      {U"\U00013430\U0001343F\U0001BCA0\U0001BCA3\U0001D173\U0001D17A\U000E0000\U000E007F", U""},
      // Kept: U+2065, the supplementary variation selectors, the characters beside the ranges.
      {U"\u2065\U000E0100\U000E01EF\u00A0 \u200A\u2010\u2028\u180A\uFFFC\U000E0080",
       U"\u2065\U000E0100\U000E01EF\u00A0 \u200A\u2010\u2028\u180A\uFFFC\U000E0080"},
      {U"Ünïcödé Ж 中", U"Ünïcödé Ж 中"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strip_invisible_chars(chars(c.input)), chars(c.expected));
}

TEST(TextRules, TakeCharsCountsCharactersNotBytes) {
  EXPECT_EQ(take_chars("abc", 2), "ab");
  EXPECT_EQ(take_chars("Жёх", 2), "Жё");
  EXPECT_EQ(take_chars("Жёх", 2).size(), 4u);
  EXPECT_EQ(take_chars("abc", 10), "abc");
  EXPECT_EQ(take_chars("abc", 0), "");
  EXPECT_EQ(take_chars(chars(U"\U0001F600x"), 1), chars(U"\U0001F600"));
  EXPECT_EQ(count_chars("Жёх"), 3u);
  // A byte that starts no character is dropped, so the result stays valid UTF-8.
  EXPECT_EQ(take_chars("a\xff"
                       "b",
                       2),
            "ab");
  EXPECT_TRUE(utf8_valid(strip_invisible_chars("a\xc3")));
}

TEST(TextRules, TrimUsesWhiteSpaceProperty) {
  EXPECT_EQ(trim_white_space(chars(U"\u3000\u00A0 a b\u2029\u0085\t")), "a b");
  EXPECT_EQ(trim_white_space(chars(U"\u200Ba\u200B")), chars(U"\u200Ba\u200B"));  // not white space
  EXPECT_EQ(trim_white_space(" \n "), "");
  EXPECT_EQ(trim_white_space_end(" a "), " a");
  // Bytes that are not UTF-8 are not white space: trimming stops at them.
  EXPECT_EQ(trim_white_space(" \xff a \xfe\t"), "\xff a \xfe");
  EXPECT_EQ(trim_white_space("\xc3"), "\xc3");
  EXPECT_EQ(trim_white_space_end("a \xe2\x80 "), "a \xe2\x80");
  EXPECT_TRUE(is_white_space(0x1680));
  EXPECT_FALSE(is_white_space(0x200B));
}

TEST(TextRules, CleanDisplayText) {
  EXPECT_EQ(clean_display_text(chars(U"\u200B   \u3000")), std::nullopt);
  EXPECT_EQ(clean_display_text(""), std::nullopt);
  EXPECT_EQ(clean_display_text(chars(U"  Ivan\u200D \U0001F600\uFE0F ")),
            chars(U"Ivan \U0001F600"));
  const std::string seventy(70, 'x');
  EXPECT_EQ(clean_display_text(seventy), std::string(64, 'x'));
  // The 64th character is a space: the name ends with the 63rd.
  const std::string spaced = std::string(63, 'y') + " zzzz";
  EXPECT_EQ(clean_display_text(spaced), std::string(63, 'y'));
  // Invisible characters go before counting: 64 letters survive 10 zero-width spaces.
  std::string padded;
  for (int i = 0; i < 64; ++i)
    padded += i < 10 ? chars(U"\u200Bq") : "q";
  EXPECT_EQ(clean_display_text(padded), std::string(64, 'q'));
  EXPECT_EQ(count_chars(*clean_display_text(chars(std::u32string(80, U'Ж')))), 64u);
}

}  // namespace
}  // namespace kovra::core
