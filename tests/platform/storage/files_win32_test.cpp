#include "platform/storage/files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/storage/files_per_system.h"
#include "tests/support/temp_dir.h"

namespace kovra::test {
namespace {

// A child that stays alive, suspended, until it is destroyed; its id is one a process answers to.
class SuspendedChild {
 public:
  SuspendedChild() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"cmd.exe /c exit 0";
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                          nullptr, nullptr, &startup, &info_))
      throw std::runtime_error("cannot start a child");
  }
  SuspendedChild(const SuspendedChild&) = delete;
  SuspendedChild& operator=(const SuspendedChild&) = delete;
  ~SuspendedChild() {
    ::TerminateProcess(info_.hProcess, 1);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  [[nodiscard]] std::uint64_t id() const { return info_.dwProcessId; }
  // Lets it run to its end; the process handle stays open, so the id stays taken.
  void finish() {
    ::ResumeThread(info_.hThread);
    ::WaitForSingleObject(info_.hProcess, INFINITE);
  }

 private:
  PROCESS_INFORMATION info_{};
};

}  // namespace

// The POSIX rename of Windows 10 on NTFS replaces a file that readers hold open; Wine 8 and FAT
// lack it and refuse such a replace, as the classic rename does.
bool replaces_open_files(const TempDir& dir) {
  dir.write("probe.old", "1");
  dir.write("probe.new", "2");
  const HANDLE reader = ::CreateFileW((dir / "probe.old").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool replaced = platform::rename_file(dir / "probe.new", dir / "probe.old").has_value();
  ::CloseHandle(reader);
  std::error_code ignored;
  std::filesystem::remove(dir / "probe.old", ignored);
  std::filesystem::remove(dir / "probe.new", ignored);
  return replaced;
}

RunningProcess another_running_process() {
  auto child = std::make_shared<SuspendedChild>();
  return {child->id(), child};
}

// The old program still runs from the kept file: its next version removes it.
extern const bool kDroppedKeptFileStays = true;
// Every file system of Windows has the no-replace rename; nothing stands in for it.
extern const bool kNoReplaceRenameMayBeMissing = false;
// Windows refuses to open a folder as a file.
extern const char* const kFolderReadFailingStep = "open";

}  // namespace kovra::test

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::replaces_open_files;
using test::SuspendedChild;
using test::TempDir;

// What holds only on Windows, where a file open elsewhere can block a rename or a delete.

TEST(WindowsFiles, AReaderHoldingTheFileOpenNeverBlocksAReplace) {
  TempDir dir;
  if (!replaces_open_files(dir))
    GTEST_SKIP() << "this file system refuses to replace a file that is held open";
  ASSERT_TRUE(write_file_atomic(dir / "settings.json", "old"));
  // A reader that lets others in, as every open of the launcher does.
  const HANDLE reader = ::CreateFileW((dir / "settings.json").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  auto held = HeldFile::open(dir / "settings.json");
  ASSERT_TRUE(held && *held);

  ASSERT_TRUE(write_file_atomic(dir / "settings.json", "new"));
  EXPECT_EQ(dir.read("settings.json"), "new");
  const auto whole = read_file_whole(dir / "settings.json");
  ASSERT_TRUE(whole && *whole);
  EXPECT_EQ(**whole, "new");
  char buffer[8] = {};
  DWORD got = 0;
  ASSERT_TRUE(::ReadFile(reader, buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "old");
  EXPECT_EQ((*held)->read_limited(10), "old");
  EXPECT_FALSE((*held)->still_named_by(dir / "settings.json"));
  ::CloseHandle(reader);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"settings.json"});
}

TEST(WindowsFiles, TheLaunchersOpensLetOthersWriteAndDelete) {
  TempDir dir;
  dir.write("doc", "text");
  auto held = HeldFile::open(dir / "doc");
  ASSERT_TRUE(held && *held);
  const HANDLE writer = ::CreateFileW((dir / "doc").c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  ::CloseHandle(writer);
  EXPECT_TRUE(remove_file_if_exists(dir / "doc"));
}

TEST(WindowsFiles, AReaderThatSharesNoDeleteFailsTheReplaceAndKeepsTheTarget) {
  TempDir dir;
  ASSERT_TRUE(write_file_atomic(dir / "settings.json", "old"));
  // Another program's open without FILE_SHARE_DELETE: no rename may take the name from it.
  const HANDLE reader =
      ::CreateFileW((dir / "settings.json").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  auto result = write_file_atomic(dir / "settings.json", "new");
  ::CloseHandle(reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().operation, "rename");
  EXPECT_EQ(result.error().path, path_text(dir / "settings.json"));
  EXPECT_EQ(dir.read("settings.json"), "old");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"settings.json"});
}

TEST(WindowsFiles, AnEndedProcessIsGoneWhileAHandleKeepsItsId) {
  TempDir dir;
  SuspendedChild ended;
  const SuspendedChild running;
  ended.finish();
  const std::string ended_name = "settings.json." + std::to_string(ended.id()) + ".0.tmp";
  const std::string running_name = "settings.json." + std::to_string(running.id()) + ".0.tmp";
  dir.write(ended_name, "cut");
  dir.write(running_name, "being written");
  EXPECT_EQ(remove_stale_temp_files(dir.path()), 1U);
  EXPECT_EQ(dir.list(), std::vector<std::string>{running_name});
}

TEST(WindowsFiles, PathsAreUtf8AsText) {
  TempDir dir;
  const std::string name = "caf\xC3\xA9 \xE2\x82\xAC.json";
  const fs::path file = dir.path() / text_path(name);
  ASSERT_TRUE(write_file_atomic(file, "x"));
  EXPECT_EQ(path_text(file.filename()), name);
  EXPECT_EQ(file.filename().native(), std::wstring(L"caf\u00E9 \u20AC.json"));
  auto result = write_file_atomic(dir.path() / text_path(name) / "inside", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().path, path_text(dir.path()) + "\\" + name);
}

}  // namespace
}  // namespace kovra::platform
