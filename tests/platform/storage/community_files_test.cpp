/*
 * Checks how the sign-in key, the cached news documents and the cover images are kept in a data
 * directory, using temporary directories. Contents that a write would refuse, or that exceed a
 * read limit, are planted straight on disk and then read through the platform functions. Reads of
 * the key and the news nest an optional in a result: the outer part tells a failure, the inner one
 * whether anything is stored.
 */
#include "platform/storage/community_files.h"

#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/community/news_covers.h"
#include "tests/support/file_links.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

// A run of one letter, so that a piece of the key in an error text can be found by searching for
// "kkkk".
const std::string kKey(40, 'k');

TEST(SigninKeyFileTest, WrittenForTheOwnerOnlyAndReadBack) {
  TempDir dir;
  ASSERT_TRUE(write_signin_key(dir.path(), kKey));
#ifndef _WIN32
  // Windows has no mode bits for it: the file takes the access list of the user's own folder.
  struct stat facts{};
  ASSERT_EQ(::stat((dir / "signin.key").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600U);
#endif
  auto key = read_signin_key(dir.path());
  ASSERT_TRUE(key && *key);
  EXPECT_EQ((*key)->text(), kKey);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  // Writing no key deletes the file, and doing so again with nothing there still succeeds.
  ASSERT_TRUE(write_signin_key(dir.path(), std::nullopt));
  EXPECT_FALSE(fs::exists(dir / "signin.key"));
  EXPECT_TRUE(write_signin_key(dir.path(), std::nullopt));
  auto gone = read_signin_key(dir.path());
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
}

TEST(SigninKeyFileTest, ReplacingALooserFileLeavesTheOwnerOnlyMode) {
#ifdef _WIN32
  GTEST_SKIP() << "file modes are Linux's: a Windows file takes its folder's access list";
#else
  TempDir dir;
  // The mode is set by chmod because the umask would otherwise decide it; the write must give 0600
  // and not carry 0644 over.
  write_file(dir / "signin.key", "old");
  ::chmod((dir / "signin.key").c_str(), 0644);
  ASSERT_TRUE(write_signin_key(dir.path(), kKey));
  struct stat facts{};
  ASSERT_EQ(::stat((dir / "signin.key").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600U);
#endif
}

TEST(SigninKeyFileTest, MalformedOrOversizedKeysAreRefusedWithoutShowingThem) {
  TempDir dir;
  struct Case {
    std::string text;
    std::string_view error;
  };
  // The 1025 letters are refused as a malformed key, since the file is still under its 4096 bytes.
  // The last case is the 40-letter key with 4057 spaces, 4097 bytes in all: it fails on size
  // although trimming would leave a good key.
  const Case cases[] = {
      {"", "not a sign-in key"},
      {kKey + "\r\nX-Injected: 1", "not a sign-in key"},
      {"short", "not a sign-in key"},
      {std::string(2000, 'k'), "not a sign-in key"},
      {"\xFF" + kKey, "not a sign-in key"},
      {std::string(1024, 'k') + "k", "not a sign-in key"},
      {kKey + std::string(4097 - kKey.size(), ' '), "larger than 4096 bytes"},
  };
  for (const Case& c : cases) {
    write_file(dir / "signin.key", c.text);
    auto key = read_signin_key(dir.path());
    ASSERT_FALSE(key) << c.text.size();
    EXPECT_EQ(key.error().text, c.error);
    EXPECT_EQ(key.error().describe().find("kkkk"), std::string::npos);
  }
  // White space around a key is no part of it, up to the whole file's limit.
  write_file(dir / "signin.key", "  " + kKey + "\n");
  EXPECT_TRUE(*read_signin_key(dir.path()));
  // 40 letters and 4056 spaces make exactly 4096 bytes, the largest file still read.
  write_file(dir / "signin.key", kKey + std::string(4096 - kKey.size(), ' '));
  EXPECT_EQ((*read_signin_key(dir.path()))->text(), kKey);
}

TEST(NewsCacheFileTest, BytesKeptAndCutAfterTheLimit) {
  TempDir dir;
  ASSERT_TRUE(write_news_cache(dir.path(), core::NewsSource::Steam, std::string("{}")));
  EXPECT_TRUE(fs::exists(dir / "state/news/steam-news.json"));
  EXPECT_EQ(*read_news_cache(dir.path(), core::NewsSource::Steam), std::string("{}"));
  EXPECT_EQ(*read_news_cache(dir.path(), core::NewsSource::Site), std::nullopt);
  write_file(dir / "state/news/news.json", std::string(kNewsCacheReadLimit + 10, 'x'));
  // A file 10 bytes over comes back one byte over, which is enough to show that it was too large.
  EXPECT_EQ((*read_news_cache(dir.path(), core::NewsSource::Site))->size(),
            kNewsCacheReadLimit + 1);
  ASSERT_TRUE(write_news_cache(dir.path(), core::NewsSource::Steam, std::nullopt));
  EXPECT_FALSE(fs::exists(dir / "state/news/steam-news.json"));
}

class CoverFilesTest : public ::testing::Test {
 protected:
  fs::path covers() const { return dir / "state/news/covers"; }
  TempDir dir;
  const std::string key = "site-0123456789abcdef";
};

TEST_F(CoverFilesTest, KeysAreJudgedAndTheSizeLimitHolds) {
  ASSERT_TRUE(core::is_cover_cache_name(key));
  // Seen from the covers folder this name would land at state/news/escape, hence the place looked
  // at next.
  EXPECT_FALSE(write_news_cover(dir.path(), "../escape", "x"));
  EXPECT_FALSE(fs::exists(dir / "state/news/escape"));
  EXPECT_FALSE(read_news_cover(dir.path(), "../escape"));
  EXPECT_FALSE(cover_is_cached(dir.path(), "../escape"));

  ASSERT_TRUE(write_news_cover(dir.path(), key, std::string(kCoverReadLimit, 'c')));
  EXPECT_TRUE(cover_is_cached(dir.path(), key));
  EXPECT_EQ(read_news_cover(dir.path(), key)->size(), kCoverReadLimit);
  // Planted directly at one byte over: it counts neither as cached nor as readable, while an empty
  // file does count as cached.
  write_file(covers() / key, std::string(kCoverReadLimit + 1, 'c'));
  EXPECT_FALSE(cover_is_cached(dir.path(), key));
  EXPECT_FALSE(read_news_cover(dir.path(), key));
  write_file(covers() / key, "");
  EXPECT_TRUE(cover_is_cached(dir.path(), key));
}

TEST_F(CoverFilesTest, PruneRemovesOnlyPlainFilesDirectlyInTheFolder) {
  EXPECT_TRUE(prune_news_covers(dir.path(), {}));  // no folder yet
  write_file(covers() / "keep", "k");
  write_file(covers() / "drop", "d");
  const std::vector<std::string> kept = {"keep"};
  // A folder is not removed, and its presence turns the result into a failure that names it.
  fs::create_directories(covers() / "folder");
  write_file(covers() / "folder" / "inner", "i");
  auto refused = prune_news_covers(dir.path(), kept);
  ASSERT_FALSE(refused);
  // The system's own code and its text for it (on Windows a Win32 code, not the C library's).
  EXPECT_NE(refused.error().os_code, 0);
  // The expected error is built from the code just received, so the test fixes the operation and
  // the path but no system's number.
  EXPECT_EQ(refused.error(), PlatformError::from_system_code(refused.error().os_code, "remove",
                                                             path_text(covers() / "folder")));
  EXPECT_TRUE(fs::exists(covers() / "folder" / "inner"));
  fs::remove_all(covers() / "folder");

  // "drop" is looked for only after this second run, so it does not matter in which order the
  // failed run met the entries.
  EXPECT_TRUE(prune_news_covers(dir.path(), kept));
  EXPECT_TRUE(fs::exists(covers() / "keep"));
  EXPECT_FALSE(fs::exists(covers() / "drop"));
}

TEST_F(CoverFilesTest, PruneLeavesALinkAndWhatItLeadsTo) {
  write_file(covers() / "keep", "k");
  write_file(dir / "outside", "o");
  if (!test::make_file_link(dir / "outside", covers() / "link"))
    GTEST_SKIP() << "this system makes no file link that shows as one";
  const std::vector<std::string> kept = {"keep"};
  // A link is treated like the folder above: the prune fails, and both the link and its target
  // stay.
  EXPECT_FALSE(prune_news_covers(dir.path(), kept));
  EXPECT_TRUE(fs::exists(dir / "outside"));
  EXPECT_TRUE(fs::is_symlink(covers() / "link"));
}

}  // namespace
}  // namespace kovra::platform
