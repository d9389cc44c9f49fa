#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <fmt/format.h>

#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/win32/facilities.h"
#include "tests/support/admin_tool.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;

// Wine's "runas" starts the program without a prompt, as an administrator's own start would.
class ElevationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::elevation_needs_no_prompt())
      GTEST_SKIP()
          << "the elevation prompt would wait for a person: run the tests as administrator";
  }
  ElevatedRun run(std::string_view orders, std::string_view arguments, std::uint32_t wait_ms) {
    test::install_admin_tool(tool(), dir_.path(), orders);
    return elevation_->run(tool(), arguments, dir_.path(), wait_ms);
  }
  fs::path tool() const { return dir_ / "tool.exe"; }

  test::TempDir dir_;
  std::shared_ptr<const Elevation> elevation_ = win32_elevation();
};

TEST_F(ElevationTest, AProgramThatEndsGivesItsExitCode) {
  for (const std::uint32_t code : {0U, 7U, 4294967295U}) {
    EXPECT_EQ(run(fmt::format("exit {}\n", code), "", 60000),
              ElevatedRun{ElevatedRun::Exited{code}})
        << code;
  }
}

// The argument line reaches the program as the one text it is, quotes and all, in UTF-16; the
// program runs in the working folder (its orders are read from there).
TEST_F(ElevationTest, TheArgumentLineArrivesWhole) {
  const std::string arguments =
      "/d /s /c \"\"C:\\Windows\\System32\\net.exe\" start w32time & x\"\" caf\xc3\xa9 "
      "\xe2\x9c\x93";
  EXPECT_EQ(run("record seen.txt\nexit 3\n", arguments, 60000),
            ElevatedRun{ElevatedRun::Exited{3}});
  const std::string seen = dir_.read("seen.txt");
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.ends_with(" " + arguments + "\n")) << seen;
  EXPECT_NE(seen.find("tool.exe"), std::string::npos) << seen;
}

// A program still running at the end of the wait is handed back; waiting on it returns once it has
// ended, and nothing ends it.
TEST_F(ElevationTest, AProgramPastTheWaitIsHandedBackAndCanBeWaitedFor) {
  static std::atomic<int> counter = 0;
  const std::wstring name = to_utf16(
      fmt::format("Local\\kovra-elevation-test-{}-{}", ::GetCurrentProcessId(), ++counter));
  const Handle go(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
  ASSERT_TRUE(go);
  const ElevatedRun got =
      run(fmt::format("wait-event {}\ntouch ended.txt\nexit 0\n", to_utf8(name)), "", 0);
  ASSERT_TRUE(std::holds_alternative<ElevatedRun::TimedOut>(got.value));
  const auto process = std::get<ElevatedRun::TimedOut>(got.value).process;
  ASSERT_NE(process, nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "ended.txt"));
  ASSERT_TRUE(::SetEvent(go.get()));
  process->wait();
  EXPECT_TRUE(fs::exists(dir_ / "ended.txt"));
}

TEST_F(ElevationTest, AMissingProgramIsNotStarted) {
  EXPECT_EQ(elevation_->run(dir_ / "missing.exe", "", dir_.path(), 60000),
            ElevatedRun{ElevatedRun::NotStarted{ERROR_FILE_NOT_FOUND}});
  EXPECT_EQ(elevation_->run(dir_ / "missing" / "tool.exe", "", dir_.path(), 60000),
            ElevatedRun{ElevatedRun::NotStarted{ERROR_PATH_NOT_FOUND}});
}

}  // namespace
}  // namespace kovra::platform
