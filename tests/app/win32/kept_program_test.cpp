// kovra.exe and the old program an update keeps beside it: every start that runs the launcher
// removes it, also after a start that could not (a scanner held the file); a start after an update
// removes it before it takes the single-instance guard. The program is a copy in a folder of the
// test's own, so that the files beside it are the test's.

#include "app/app_identity.h"
#include "app/win32/single_instance.h"
#include "tests/app/win32/fake_web_host.h"
#include "tests/support/child_process.h"
#include "tests/support/programs.h"
#include "tests/support/roaming_folder_win32.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kKept = ".kovra.exe.old-0123456789abcdef";

// The program's copy, the old program kept beside it, and files of names that are not the kept
// program's, which stay (no two names the same where case is ignored, as on Windows).
class KeptProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::copy_file(KOVRA_PROGRAM, program_);
    write_file(dir_ / "bin" / kKept, "old");
    for (const auto* name :
         {".kovra.exe.new-0123456789abcdef", ".kovra.exe.old-FEDCBA9876543210",
          ".kovra.exe.old-0123456789abcdef.tmp", ".other.exe.old-0123456789abcdef"})
      write_file(dir_ / "bin" / name, "keep");
  }

  [[nodiscard]] std::vector<std::string> beside() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "bin"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  [[nodiscard]] static std::vector<std::string> without_kept() {
    return {".kovra.exe.new-0123456789abcdef", ".kovra.exe.old-0123456789abcdef.tmp",
            ".kovra.exe.old-FEDCBA9876543210", ".other.exe.old-0123456789abcdef", "kovra.exe"};
  }

  [[nodiscard]] std::string log() const {
    return whole_file(dir_ / "roaming/com.halbrek.kovralauncher/logs/launcher.log");
  }

  [[nodiscard]] EnvChanges env() const {
    return {{"KOVRA_TEST_MESSAGE_BOX_FILE", (dir_ / "box.txt").string()}};
  }

  TempDir dir_;
  RoamingFolderRedirect roaming_{dir_ / "roaming"};
  std::filesystem::path program_ = dir_ / "bin" / "kovra.exe";
};

TEST_F(KeptProgram, EveryStartRemovesItAlsoAfterOneThatCouldNot) {
  {
    // Held as a scanner holds a file it reads: no one may remove it meanwhile.
    const HANDLE held = ::CreateFileW((dir_ / "bin" / kKept).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto end = run_program({program_.string()}, env(), 120s);
    ::CloseHandle(held);
    EXPECT_EQ(end.code, std::optional(101)) << end.output;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "bin" / kKept));
    EXPECT_NE(log().find("Z launcher update: the old version's file " + std::string(kKept) +
                         " could not be removed: "),
              std::string::npos)
        << log();
  }
  const auto end = run_program({program_.string()}, env(), 120s);
  EXPECT_EQ(end.code, std::optional(101)) << end.output;
  EXPECT_EQ(beside(), without_kept());
}

// A start after an update meets the held file twice, before it takes the guard and after, and
// tells of it once.
TEST_F(KeptProgram, AFileStillHeldIsLoggedOnceAStart) {
  const HANDLE held = ::CreateFileW((dir_ / "bin" / kKept).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto end = run_program(
      {program_.string(), "--after-update", std::to_string(dead_process_id())}, env(), 120s);
  ::CloseHandle(held);
  EXPECT_EQ(end.code, std::optional(101)) << end.output;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "bin" / kKept));
  const std::string text = log();
  const std::string line =
      "Z launcher update: the old version's file " + std::string(kKept) + " could not be removed: ";
  std::size_t lines = 0;
  for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
    ++lines;
  EXPECT_EQ(lines, 1U) << text;
}

// Started by a name in other letters, as a shortcut or a command line may name it, the program is
// still the one whose old version was kept: Windows' file names ignore case.
TEST_F(KeptProgram, AStartByTheNameInCapitalsRemovesItToo) {
  // A new file: a rename that changes only the case is no change to Wine.
  const auto capitals = dir_ / "bin" / "KOVRA.EXE";
  std::filesystem::remove(program_);
  std::filesystem::copy_file(KOVRA_PROGRAM, capitals);
  const auto end = run_program({capitals.string()}, env(), 120s);
  EXPECT_EQ(end.code, std::optional(101)) << end.output;
  auto expected = without_kept();
  std::ranges::replace(expected, std::string("kovra.exe"), std::string("KOVRA.EXE"));
  std::ranges::sort(expected);
  EXPECT_EQ(beside(), expected);
}

// The launcher that started the update still holds the guard while the new version starts; the
// new one waits for it to end and removes its file first. Here the guard stays taken (by this
// test, which takes the hand-over), so the file goes only by that step.
TEST_F(KeptProgram, AStartAfterAnUpdateRemovesItBeforeItTakesTheGuard) {
  std::optional<int> code;
  int handed_over = 0;
  // The guard belongs to the thread that takes it and goes with that thread.
  std::thread([&] {
    const auto guard = app::take_or_hand_over(app::kAppId);
    ASSERT_EQ(guard.instance, app::Instance::First) << guard.detail;
    auto receiver = app::InstanceReceiver::create(guard.names, [&] { ++handed_over; });
    ASSERT_TRUE(receiver.has_value()) << receiver.error();
    Program started({program_.string(), "--after-update", std::to_string(dead_process_id())}, env(),
                    dir_ / "started.out");
    // The receiver answers on this thread.
    ASSERT_TRUE(pump_until([&] { return (code = started.wait(0ms)).has_value(); }, 120s))
        << started.output();
  }).join();
  EXPECT_EQ(code, std::optional(0));
  EXPECT_EQ(handed_over, 1);
  EXPECT_EQ(beside(), without_kept());
}

}  // namespace
}  // namespace kovra::test
