#include "platform/storage/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <string>

#include "tests/platform/storage/files_per_system.h"
#include "tests/support/child_process.h"
#include "tests/support/fifo_watch_linux.h"
#include "tests/support/temp_dir.h"

namespace kovra::test {

// A POSIX rename replaces a name whoever holds the file open.
bool replaces_open_files(const TempDir&) {
  return true;
}

RunningProcess another_running_process() {
  return {1, nullptr};  // pid 1 is always there
}

extern const bool kDroppedKeptFileStays = false;
extern const bool kNoReplaceRenameMayBeMissing = true;
// Linux opens a folder and fails the read.
extern const char* const kFolderReadFailingStep = "read";

}  // namespace kovra::test

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(WriteNewFile, EachAccessHasItsModeWhateverTheUmask) {
  struct Row {
    FileAccess access;
    ::mode_t umask;
    ::mode_t mode;
  };
  const Row rows[] = {
      {FileAccess::Shared, 022, 0644},   {FileAccess::Shared, 0, 0666},
      {FileAccess::OwnerOnly, 0, 0600},  {FileAccess::OwnerOnly, 0277, 0600},
      {FileAccess::Program, 0077, 0755}, {FileAccess::Program, 022, 0755},
  };
  TempDir dir;
  int n = 0;
  for (const Row& row : rows) {
    const fs::path file = dir / std::to_string(n++);
    const ::mode_t previous = ::umask(row.umask);
    auto written = write_new_file(file, "bytes", NewFile{row.access});
    ::umask(previous);
    ASSERT_TRUE(written) << file;
    struct stat facts{};
    ASSERT_EQ(::stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, row.mode) << file;
  }
}

// A file-size limit in a forked child stands for a full disk.
TEST(CreateNewFile, AWriteCutShortLeavesNoFile) {
  TempDir dir;
  // The file-size limit cuts the write after 5 bytes, as a full disk would.
  const int code = test::run_in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{5, 5};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto created = create_new_file(dir / "servers.json", "{\n  \"servers\": []\n}\n");
    return created ? 0 : 1;
  });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(dir.list().empty());
}

// A FIFO opens at once and is refused (a reader opened as for a file would wait for a writer for
// good), and a device such as /dev/zero, whose reads never end, is refused whether it stands there
// or a link to it does.
TEST(ReadRegularFileLimited, AFifoOrADeviceIsRefusedWithoutWaitingOrReading) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero");
  const auto refused = [](const fs::path& path) {
    const auto read = read_regular_file_limited(path, 16);
    return read ? std::string("read") : read.error().text;
  };
  test::FifoWatch watch(dir / "fifo");
  EXPECT_EQ(refused(dir / "fifo"), kNotARegularFile);
  EXPECT_FALSE(watch.done()) << "the read waited for a writer";
  EXPECT_EQ(refused("/dev/zero"), kNotARegularFile);
  EXPECT_EQ(refused(dir / "zero"), kLinkNotFollowed);
  // Nothing holds the FIFO open afterwards: a writer that would not wait finds no reader.
  const int writer = ::open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_EQ(writer, -1);
  EXPECT_EQ(errno, ENXIO);
  if (writer >= 0)
    ::close(writer);
}

}  // namespace
}  // namespace kovra::platform
