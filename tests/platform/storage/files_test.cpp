#include "platform/storage/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

bool has_temp_file(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (name.ends_with(".tmp"))
      return true;
  }
  return false;
}

TEST(TempFilePath, IsTargetPidCounterTmp) {
  EXPECT_EQ(temp_file_path("/data/settings.json", 4242, 0),
            fs::path("/data/settings.json.4242.0.tmp"));
  EXPECT_EQ(temp_file_path("/data/state/launch.json", 7, 18446744073709551615ULL),
            fs::path("/data/state/launch.json.7.18446744073709551615.tmp"));
}

TEST(WriteTempFile, TwoWritesTakeConsecutiveCountersOfThisProcess) {
  TempDir dir;
  auto first = write_temp_file(dir / "a.json", "1");
  auto second = write_temp_file(dir / "b/c.json", "2");
  ASSERT_TRUE(first && second);

  const std::string prefix_a = (dir / "a.json").string() + "." + std::to_string(::getpid()) + ".";
  const std::string prefix_b = (dir / "b/c.json").string() + "." + std::to_string(::getpid()) + ".";
  ASSERT_TRUE(first->string().starts_with(prefix_a)) << *first;
  ASSERT_TRUE(second->string().starts_with(prefix_b)) << *second;
  const auto counter = [](const fs::path& path, std::size_t prefix) {
    const std::string rest = path.string().substr(prefix);
    return std::stoull(rest.substr(0, rest.size() - 4));
  };
  EXPECT_EQ(counter(*second, prefix_b.size()), counter(*first, prefix_a.size()) + 1);
  EXPECT_EQ(dir.read(first->filename().string()), "1");
  EXPECT_FALSE(fs::exists(dir / "a.json")) << "the target is left to the caller's rename";
}

TEST(WriteFileAtomic, CreatesFoldersAndReplacesTheTarget) {
  TempDir dir;
  const fs::path target = dir / "state/news/read.json";
  ASSERT_TRUE(write_file_atomic(target, "old"));
  ASSERT_TRUE(write_file_atomic(target, "new content"));
  EXPECT_EQ(dir.read("state/news/read.json"), "new content");
  EXPECT_EQ(dir.list("state/news"), std::vector<std::string>{"read.json"});
}

TEST(WriteFileAtomic, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  // A target that cannot be replaced by a file: a folder with content of its own.
  dir.write("settings.json/keep", "kept");
  auto result = write_file_atomic(dir / "settings.json", "{}\n");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_code, EISDIR);
  EXPECT_EQ(dir.read("settings.json/keep"), "kept");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"settings.json"});
}

TEST(WriteFileAtomic, FailedCreateLeavesNoTemporaryFile) {
  TempDir dir;
  // The folder that would hold the target is a file, so neither folder nor temporary file can be
  // made.
  dir.write("state", "not a folder");
  auto result = write_file_atomic(dir / "state/launch.json", "{}");
  ASSERT_FALSE(result);
  EXPECT_EQ(dir.read("state"), "not a folder");
  EXPECT_FALSE(has_temp_file(dir.list()));
}

TEST(WriteFileAtomic, TargetWithoutParentFails) {
  auto result = write_file_atomic("/", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Other);
  EXPECT_EQ(result.error().text, "no parent");
}

TEST(ReadFileLimited, ReadsAtMostOneByteOverTheLimit) {
  TempDir dir;
  struct Case {
    std::size_t size;
    std::size_t expected;
  };
  const std::uint64_t max = 1000;
  for (const Case c :
       {Case{0, 0}, Case{999, 999}, Case{1000, 1000}, Case{1001, 1001}, Case{70000, 1001}}) {
    dir.write("f", std::string(c.size, 'x'));
    auto bytes = read_file_limited(dir / "f", max);
    ASSERT_TRUE(bytes && *bytes) << c.size;
    EXPECT_EQ((*bytes)->size(), c.expected) << c.size;
  }
}

TEST(ReadFileLimited, MissingFileIsNoneAndOtherFailuresAreErrors) {
  TempDir dir;
  auto missing = read_file_limited(dir / "nothing", 10);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  fs::create_directory(dir / "folder");
  auto folder = read_file_limited(dir / "folder", 10);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().text, "Is a directory (os error 21)");
}

TEST(RemoveFileIfExists, MissingFileCountsAsSuccess) {
  TempDir dir;
  EXPECT_TRUE(remove_file_if_exists(dir / "gone"));
  dir.write("there", "x");
  EXPECT_TRUE(remove_file_if_exists(dir / "there"));
  EXPECT_TRUE(dir.list().empty());
}

TEST(CreateNewFile, NeverTouchesAnExistingFile) {
  TempDir dir;
  auto created = create_new_file(dir / "f", "first");
  ASSERT_TRUE(created);
  EXPECT_TRUE(*created);
  auto again = create_new_file(dir / "f", "second");
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(dir.read("f"), "first");
}

}  // namespace
}  // namespace kovra::platform
