/*
 * Checks text helpers on ASCII, on wider Unicode and on bytes that are not UTF-8.
 */
#include "core/records/text_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

TEST(TextOps, Case) {
  EXPECT_EQ(ascii_lower("AbC-Ä"), "abc-Ä");
  EXPECT_TRUE(ascii_iequals("BattlEye.COM", "battleye.com"));
  EXPECT_FALSE(ascii_iequals("Ä", "ä"));
  EXPECT_EQ(ascii_ifind("x-PASSWORD=y", "password"), 2u);
  EXPECT_EQ(ascii_ifind("short", "longer text"), std::string_view::npos);
  EXPECT_EQ(unicode_lower("ÄÖÜ İ"), "äöü i̇");
  EXPECT_EQ(unicode_upper("straße"), "STRASSE");
  // The ill-formed byte becomes U+FFFD, which takes three bytes in UTF-8.
  EXPECT_EQ(unicode_lower("a\xff"), "a\xef\xbf\xbd");
  EXPECT_TRUE(is_alphanumeric_char(U'ж'));
  EXPECT_TRUE(is_alphanumeric_char(U'٣'));
  EXPECT_FALSE(is_alphanumeric_char(U'*'));
}

TEST(TextOps, ReplaceAll) {
  // Matches do not overlap: the search resumes after each replaced pair, so it matches at 0 and
  // then at 2.
  EXPECT_EQ(replace_all("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(replace_all("abc", "x", "y"), "abc");
  EXPECT_EQ(replace_all("", "x", "y"), "");
}

TEST(TextOps, SplitWhiteSpace) {
  using V = std::vector<std::string_view>;
  // The literal is split because `c` and `d` are hex digits and would otherwise extend the escapes
  // before them. Those escapes spell U+00A0 and U+2028.
  EXPECT_EQ(split_white_space("  a\tb\xc2\xa0"
                              "c\xe2\x80\xa8"
                              "d  "),
            (V{"a", "b", "c", "d"}));
  EXPECT_EQ(split_white_space(""), V{});
  EXPECT_EQ(split_white_space(" \n "), V{});
  // Ill-formed bytes belong to words.
  EXPECT_EQ(split_white_space("a\xff b"), (V{"a\xff", "b"}));
}

}  // namespace
}  // namespace kovra::core
