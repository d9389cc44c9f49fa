/*
 * Checks the UTF-8 validity test and the lossy decoder on the same byte strings: valid text comes
 * back unchanged, and ill-formed parts become U+FFFD, written here as EF BF BD.
 */
#include "core/encoding/utf8.h"

#include <gtest/gtest.h>

namespace kovra::core {
namespace {

TEST(Utf8, ValidityAndLossyDecoding) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  // The number of replacements depends on how far a sequence could still be valid: E2 82 is one
  // cut-off prefix and gives one, while A0 cannot follow ED, so ED A0 80 gives three.
  const Case cases[] = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true,
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xFF", false, "\xEF\xBF\xBD"},
      {"a\xC3", false, "a\xEF\xBF\xBD"},
      {"\xE2\x82"
       "x",
       false, "\xEF\xBF\xBDx"},  // one replacement for the valid-looking prefix
      {"\xC0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // over-long forms are two bad bytes
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates
      {"\xF4\x90\x80\x80", false,
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xF0\x9F\x98", false, "\xEF\xBF\xBD"},
      {std::string("nul\0ok", 6), true, std::string("nul\0ok", 6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_valid(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << c.bytes;
  }
}

}  // namespace
}  // namespace kovra::core
