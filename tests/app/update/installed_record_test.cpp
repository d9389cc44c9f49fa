// The record of the last install as each system reads it: the program it names compared as the
// system compares file names, and only the regular file itself read, never what a link leads to.

#include "app/update/launcher_updater.h"

#include "core/update/installed_release.h"
#include "platform/storage/files.h"
#include "tests/support/file_links.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kovra::app {
namespace {

namespace fs = std::filesystem;

class InstalledRecordTest : public ::testing::Test {
 public:
  test::TempDir dir;   // the programs' folder
  test::TempDir data;  // the update folder is in here

  UpdaterOptions options(const fs::path& program) const {
    UpdaterOptions o;
    o.running_version = "0.1.5";
    o.program = program;
    o.download_folder = data / "update";
    return o;
  }
  // The record of an install of 0.2.0 by 0.1.5 over `program`.
  void record(const fs::path& program) const {
    data.write(
        "update/installed.json",
        core::installed_release_file(
            {.version = "0.2.0", .replaced = "0.1.5", .program = platform::path_text(program)}));
  }
};

// A launcher started under another case of its program's path runs the same file where the file
// system ignores case (Windows), and another file where it does not: the record holds it exactly
// when the system finds the recorded program under the name it runs as. A program in another
// folder is never held, and leaves the record for the one it names.
TEST_F(InstalledRecordTest, TheProgramIsComparedAsTheSystemComparesNames) {
  dir.write("kovra.exe", "the program");
  const fs::path program = dir / "kovra.exe";
  const fs::path upper = dir / "KOVRA.EXE";
  record(upper);
  const bool same_file = fs::exists(upper) && fs::equivalent(upper, program);
  const InstalledReading read = read_installed(options(program), "0.2.0");
  EXPECT_EQ(read.no_effect, same_file);
  EXPECT_EQ(read.ignored, "");
  EXPECT_TRUE(read_installed(options(upper), "0.2.0").no_effect);

  const test::TempDir other;
  const InstalledReading elsewhere = read_installed(options(other / "kovra.exe"), "0.2.0");
  EXPECT_FALSE(elsewhere.no_effect);
  auto moved_on = options(other / "kovra.exe");
  moved_on.running_version = "0.2.0";
  EXPECT_FALSE(read_installed(moved_on, "0.2.0").no_effect);
  EXPECT_TRUE(fs::exists(data / "update" / kInstalledFile)) << "another program's record stays";
}

// A folder, a link to a folder (a junction on Windows) or a file over the record's size at the
// record's name is ignored with a line that says what it is, and holds nothing.
TEST_F(InstalledRecordTest, WhatIsNoRegularFileOfTheRecordsSizeIsIgnored) {
  const fs::path program = dir / "kovra.exe";
  const fs::path file = data / "update" / kInstalledFile;
  const std::string prefix = "launcher update: the install record is ignored: ";
  const std::string shown = platform::path_text(fs::path(file).make_preferred());

  record(program);
  data.write("update/installed.json",
             data.read("update/installed.json") + std::string(kInstalledLimit, ' '));
  InstalledReading read = read_installed(options(program), "0.2.0");
  EXPECT_FALSE(read.no_effect);
  EXPECT_EQ(read.ignored, prefix + shown + ": larger than 262144 bytes");

  fs::remove(file);
  fs::create_directories(file);
  read = read_installed(options(program), "0.2.0");
  EXPECT_FALSE(read.no_effect);
  EXPECT_EQ(read.ignored, prefix + shown + ": not a regular file");

  fs::remove(file);
  fs::create_directories(data / "elsewhere");
  if (!test::make_folder_junction(data / "elsewhere", file))
    GTEST_SKIP() << "no link to a folder can be made here";
  read = read_installed(options(program), "0.2.0");
  EXPECT_FALSE(read.no_effect);
  // Wine opens the folder that a link of its system leads to, though the name shows as a link:
  // it is no regular file all the same.
  if (test::running_under_wine())
    GTEST_SKIP() << "Wine opens what a link leads to: " << read.ignored;
  EXPECT_EQ(read.ignored, prefix + shown + ": a link, which is not followed");
}

}  // namespace
}  // namespace kovra::app
