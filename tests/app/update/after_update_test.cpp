#include "app/update/after_update.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::app {
namespace {

TEST(AfterUpdate, TheOldProcessIsReadOnlyFromTheSwitchAndAnIdAlone) {
  struct Row {
    std::vector<std::string_view> args;
    std::optional<ProcessId> old;
  };
  const std::vector<Row> rows = {
      {{"kovra", "--after-update", "4242"}, 4242},
      {{"kovra", "--after-update", "4294967295"}, 4294967295U},
      {{"kovra", "--after-update", "4294967296"}, std::nullopt},
      {{"kovra", "--after-update", "0"}, std::nullopt},
      {{"kovra", "--after-update", "042"}, std::nullopt},
      {{"kovra", "--after-update", "+42"}, std::nullopt},
      {{"kovra", "--after-update", "-42"}, std::nullopt},
      {{"kovra", "--after-update", "42 "}, std::nullopt},
      {{"kovra", "--after-update", "4x"}, std::nullopt},
      {{"kovra", "--after-update", ""}, std::nullopt},
      {{"kovra", "--after-update"}, std::nullopt},
      {{"kovra", "--after-update", "42", "43"}, std::nullopt},
      {{"kovra", "--After-Update", "42"}, std::nullopt},
      {{"kovra", "--workshop-helper", "42"}, std::nullopt},
      {{"kovra"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    EXPECT_EQ(updated_from(row.args), row.old);
  }
  const auto args = after_update_arguments(31337);
  std::vector<std::string_view> line = {"kovra"};
  line.insert(line.end(), args.begin(), args.end());
  EXPECT_EQ(updated_from(line), 31337U) << "an install's arguments read back";
}

TEST(AfterUpdate, OnlyTheOldProgramsKeptNamesAreLeftAsideNames) {
  struct Row {
    std::string_view name;
    bool left_aside;
  };
  const std::vector<Row> rows = {
      {".kovra.exe.old-0123456789abcdef", true},
      {".kovra.exe.old-00000000deadbeef", true},
      {".kovra.exe.old-0123456789ABCDEF", false},
      {".kovra.exe.old-0123456789abcde", false},
      {".kovra.exe.old-0123456789abcdef0", false},
      {".kovra.exe.old-0123456789abcdeg", false},
      {".kovra.exe.new-0123456789abcdef", false},
      {"kovra.exe.old-0123456789abcdef", false},
      {".kovra.exe.old-0123456789abcdef.tmp", false},
      {"..kovra.exe.old-0123456789abcdef", false},
      {".other.exe.old-0123456789abcdef", false},
      {".kovra.old-0123456789abcdef", false},
      {"kovra.exe", false},
      {"", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(is_left_aside_name(row.name, "kovra.exe"), row.left_aside) << row.name;
  EXPECT_FALSE(is_left_aside_name(".old-0123456789abcdef", ""));
}

TEST(AfterUpdate, TheLeftAsideFilesGoAndNothingElseDoes) {
  test::TempDir dir;
  const std::vector<std::string> kept = {".kovra.exe.old-0123456789abcdef",
                                         ".kovra.exe.old-00000000deadbeef"};
  // No two names are the same where case is ignored, as on Windows.
  const std::vector<std::string> others = {"kovra.exe",
                                           ".kovra.exe.new-0123456789abcdef",
                                           ".kovra.exe.old-ABCDEF0123456789",
                                           ".kovra.exe.old-0123456789abcdef.tmp",
                                           ".other.exe.old-0123456789abcdef",
                                           "launcher.log"};
  for (const auto& name : kept)
    dir.write(name, "old");
  for (const auto& name : others)
    dir.write(name, "keep");
  // A folder of a kept name is nobody's program.
  std::filesystem::create_directory(dir / ".kovra.exe.old-fedcba9876543210");
  dir.write(".kovra.exe.old-fedcba9876543210/inside", "keep");

  EXPECT_EQ(remove_left_aside(dir / "kovra.exe"), std::vector<std::string>{});
  auto expected = others;
  expected.push_back(".kovra.exe.old-fedcba9876543210");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.list(), expected);
  EXPECT_EQ(dir.read(".kovra.exe.old-fedcba9876543210/inside"), "keep");

  const auto missing = remove_left_aside(dir / "gone" / "kovra.exe");
  ASSERT_EQ(missing.size(), 1U);
  EXPECT_TRUE(missing[0].starts_with("the program folder cannot be read: ")) << missing[0];
}

TEST(AfterUpdate, AnOrdinaryStartWaitsForNothingAndTouchesNothing) {
  test::TempDir dir;
  dir.write(".kovra.exe.old-0123456789abcdef", "old");
  std::vector<std::string> logged;
  const auto log = [&](std::string_view line) { logged.emplace_back(line); };
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"kovra.exe"},
        std::vector<std::string_view>{"kovra.exe", "--after-update", "x"}}) {
    settle_after_update(args, dir / "kovra.exe", log);
  }
  EXPECT_EQ(logged, std::vector<std::string>{});
  EXPECT_EQ(dir.list(), std::vector<std::string>{".kovra.exe.old-0123456789abcdef"});
}

}  // namespace
}  // namespace kovra::app
