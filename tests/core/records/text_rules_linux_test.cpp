// ICU is the reference for the Unicode properties; the Windows build has no ICU.
#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <cstdint>

#include "core/records/text_rules.h"

namespace kovra::core {
namespace {

// Each listed character is, by ICU's own properties, a control, a format character or default
// ignorable, except the Braille blank, which only looks empty.
TEST(TextRules, InvisibleCharsAreControlsFormatOrIgnorable) {
  int listed = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!is_invisible_char(c))
      continue;
    ++listed;
    const auto type = u_charType(static_cast<UChar32>(c));
    const bool ignorable =
        u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
    EXPECT_TRUE(type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || ignorable || c == 0x2800)
        << std::hex << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(listed, 32 + 33 + 1 + 1 + 1 + 2 + 5 + 5 + 5 + 5 + 4 + 6 + 1 + 1 + 16 + 1 + 1 + 3 + 16 +
                        4 + 8 + 128);
}

}  // namespace
}  // namespace kovra::core
