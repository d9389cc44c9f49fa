// What only Linux lets a test put in place of a cover: a symbolic link made without rights, and a
// FIFO.

#include "tests/app/commands/cover_scheme_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace kovra::test {
namespace {

namespace fs = std::filesystem;

TEST_F(CoverSchemeTest, OnlyARegularFileInTheFolderIsRead) {
  // A picture outside the covers folder, reachable through a link of a valid name.
  f.write("outside.jpg", kJpeg);
  fs::create_directories(covers());
  fs::create_symlink(f.data_dir() / "outside.jpg", covers() / std::string(kName));
  EXPECT_EQ(serve("/abc-0123456789abcdef"), app::cover_refused());

  // A FIFO would hold the reading thread: the read must not wait for a writer.
  fs::remove(covers() / std::string(kName));
  ASSERT_EQ(::mkfifo((covers() / std::string(kName)).c_str(), 0600), 0);
  EXPECT_EQ(serve("/abc-0123456789abcdef"), app::cover_refused());

  fs::remove(covers() / std::string(kName));
  fs::create_directories(covers() / std::string(kName));
  EXPECT_EQ(serve("/abc-0123456789abcdef"), app::cover_refused());
}

}  // namespace
}  // namespace kovra::test
