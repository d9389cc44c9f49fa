#include "core/encoding/debug_text.h"

#include <gtest/gtest.h>

namespace kovra::core {
namespace {

TEST(DebugText, QuotingTable) {
  struct Row {
    std::string text;
    const char* shown;
  };
  const Row rows[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\0", 1), R"("\0")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\xc2\x85", R"("\u{85}")"},  // U+0085, a C1 control
      {"\xc3\xa9/\xf0\x9f\x98\x80", "\"\xc3\xa9/\xf0\x9f\x98\x80\""},
      {"\xff", R"("\x{ff}")"},
      // Characters that print nothing of their own or reorder what follows are spelled out, so a
      // support reader sees the text as it really is.
      {"a\u200Bb", R"("a\u{200b}b")"},                  // zero width space (Cf)
      {"\u202Ecba", R"("\u{202e}cba")"},                // right-to-left override (Cf)
      {"\uFEFF{}", R"("\u{feff}{}")"},                  // byte-order mark (Cf)
      {"soft\u00ADhyphen", R"("soft\u{ad}hyphen")"},    // soft hyphen (Cf)
      {"\U000E0041", R"("\u{e0041}")"},                 // tag letter A (Cf)
      {"x\u2028y", R"("x\u{2028}y")"},                  // line separator (Zl)
      {"x\u2029y", R"("x\u{2029}y")"},                  // paragraph separator (Zp)
      {"\uE000\U0010FFFD", R"("\u{e000}\u{10fffd}")"},  // private use (Co)
      {"\u0378\uFFFF", R"("\u{378}\u{ffff}")"},         // unassigned, noncharacter (Cn)
      // Visible text stays: spaces of other kinds, letters, combining marks, symbols.
      {"a\u00A0b\u3000\u0439e\u0301\u20AC", "\"a\u00A0b\u3000\u0439e\u0301\u20AC\""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(debug_quoted(row.text), row.shown);
}

}  // namespace
}  // namespace kovra::core
