#include "core/server.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::core {
namespace {

TEST(TrimWhiteSpace, DropsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"  name  ", "name"},
      {"\t\r\n name \v\f", "name"},
      {"\u00a0name\u3000", "name"},     // no-break space, ideographic space
      {"\u2028name\u0085", "name"},     // line separator, next line
      {"a b", "a b"},
      {"   ", ""},
      {"", ""},
      {"\u200bname", "\u200bname"},     // zero width space is not White_Space
      {"name\xff", "name\xff"},         // a stray byte stays
      {"\xe3\x80 x", "\xe3\x80 x"},     // a cut sequence stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_space(c.text), c.trimmed) << "text: " << c.text;
  }
}

TEST(ServerId, IsOneTo64PlainCharacters) {
  EXPECT_TRUE(is_server_id("eu_1"));
  EXPECT_TRUE(is_server_id("A-z_09"));
  EXPECT_TRUE(is_server_id(std::string(64, 'x')));
  EXPECT_FALSE(is_server_id(std::string(65, 'x')));
  EXPECT_FALSE(is_server_id(""));
  EXPECT_FALSE(is_server_id("eu 1"));
  EXPECT_FALSE(is_server_id("eu.1"));
  EXPECT_FALSE(is_server_id("s\xc3\xa9rver"));
}

}  // namespace
}  // namespace kovra::core
