#include "platform/os/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::platform {
namespace {

// Splits arguments after the program the way Windows' CommandLineToArgvW documents it: blanks
// separate; 2n backslashes before a quote give n and the quote opens or closes a quoted part;
// 2n+1 backslashes before a quote give n and a literal quote; other backslashes are literal.
std::vector<std::string> split_arguments(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i >= line.size())
      return out;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg.push_back('"');
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(backslashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
          arg.push_back(line[i]);
          ++i;
        }
      }
    }
    out.push_back(arg);
  }
}

TEST(WindowsCommandLine, SplitterFollowsTheDocumentedExamples) {
  struct Case {
    std::string line;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {R"("abc" d e)", {"abc", "d", "e"}},
      {R"(a\\b d"e f"g h)", {R"(a\\b)", "de fg", "h"}},
      {R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
      {R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split_arguments(c.line), c.args) << c.line;
}

TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string arg;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {R"(C:\path\file)", R"(C:\path\file)"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\Program Files\)", R"("C:\Program Files\\")"},
      {R"(a\\"b)", R"("a\\\\\"b")"},
      {R"(-mod=C:\Steam Lib\@A;D:\@B)", R"("-mod=C:\Steam Lib\@A;D:\@B")"},
      // UTF-8 passes as it stands: only ASCII blanks, quotes and backslashes count.
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"D:\\\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b Steam\\",
       "\"D:\\\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b Steam\\\\\""},
      {"\xe4\xb8\xad\"\xe2\x9c\x93", "\"\xe4\xb8\xad\\\"\xe2\x9c\x93\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_windows_argument(out, c.arg);
    EXPECT_EQ(out, c.quoted) << c.arg;
  }
}

TEST(WindowsCommandLine, EveryArgumentComesBackUnchanged) {
  const std::vector<std::string> args = {
      "",
      "a b",
      R"(\)",
      R"(\\)",
      R"(")",
      R"(\")",
      R"(a\)",
      R"(a\\ b)",
      "-connect=127.0.0.1",
      "x\"y\\\"z",
      "ends with \\\\",
      "\t",
      "\"\"",
      "caf\xc3\xa9",
      "-mod=D:\\\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b Steam\\@A;D:\\@B",
      "\xe4\xb8\xad \"\xe2\x9c\x93\" \\",
  };
  Command command{R"(C:\Program Files (x86)\Steam\steam.exe)", args, std::nullopt};
  const std::string line = windows_command_line(command);
  ASSERT_TRUE(line.starts_with(R"("C:\Program Files (x86)\Steam\steam.exe" )")) << line;
  const std::string rest = line.substr(line.find("\" ") + 2);
  EXPECT_EQ(split_arguments(rest), args) << line;
}

}  // namespace
}  // namespace kovra::platform
