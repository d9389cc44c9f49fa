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
  };
  for (const auto& row : rows)
    EXPECT_EQ(debug_quoted(row.text), row.shown);
}

}  // namespace
}  // namespace kovra::core
