/*
 * Checks how a mod's files on disk are judged: hashing one file against the digest at its end,
 * scanning a whole workshop item folder, and probing it just for damaged files. The tests write
 * files into a temporary folder, mostly through with_trailer and damaged, then compare the
 * platform function's answer with what was written. ModFolder fixes the folder layout, so the item
 * number 42 given to a scan leads to the paths made by content().
 */
#include "platform/steam/mod_files_scan.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/crypto/sha1.h"
#include "tests/support/file_links.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// The digest covers the body alone, so it is taken before the zero byte is added. A file is thus
// the body plus 21 bytes, one zero and 20 of SHA-1, and an empty body gives a file of exactly 21.
std::string with_trailer(std::string body) {
  const auto digest =
      core::sha1_of(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
  body.push_back('\0');
  body.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  return body;
}

// Flips one bit after the digest is made, so length and trailer stay well formed and the verdict
// is Mismatch, not NoHash. The body must not be empty, or the flipped byte would be the separator.
std::string damaged(std::string body) {
  std::string file = with_trailer(body);
  file[0] = static_cast<char>(file[0] ^ 1);
  return file;
}

const auto kNoDeadline = std::nullopt;

TEST(HashModFile, Verdicts) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string bytes;
    PboHashResult verdict;
  };
  // With an empty body, byte 0 is the separator itself; changing it leaves 21 bytes of the right
  // length but without the zero before the digest.
  std::string no_zero = with_trailer("");
  no_zero[0] = 1;
  // "short" has 20 bytes, one too few for a separator and a digest. "large" has a body of 2097169
  // bytes, which is not a whole number of mebibytes.
  const std::vector<Case> cases = {
      {"empty_body", with_trailer(""), PboHashResult::Intact},
      {"no_zero", no_zero, PboHashResult::NoHash},
      {"short", std::string(20, '\0'), PboHashResult::NoHash},
      {"body", with_trailer("some game data"), PboHashResult::Intact},
      {"bad", damaged("some game data"), PboHashResult::Mismatch},
      {"large", with_trailer(std::string(2 * 1048576 + 17, 'z')), PboHashResult::Intact},
  };
  for (const auto& c : cases) {
    dir.write(c.name, c.bytes);
    EXPECT_EQ(hash_mod_file(dir / c.name, kNoDeadline), c.verdict) << c.name;
  }
  EXPECT_EQ(hash_mod_file(dir / "missing", kNoDeadline), PboHashResult::Unreadable);
  // The same file was Intact above, so TimedOut shows that a deadline already past stops the work
  // before a verdict.
  EXPECT_EQ(hash_mod_file(dir / "body", std::chrono::steady_clock::now() - std::chrono::seconds(1)),
            PboHashResult::TimedOut);
}

// Opening a named pipe for reading waits for a writer that never comes; such a file is not read.
TEST(HashModFile, NamedPipeIsUnreadableWithoutWaiting) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes in folders are Linux's: Windows keeps its pipes apart from files";
#else
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.pbo").c_str(), 0600), 0);
  EXPECT_EQ(hash_mod_file(dir / "pipe.pbo", kNoDeadline), PboHashResult::Unreadable);
#endif
}

class ModFolder : public ::testing::Test {
 protected:
  fs::path steam() const { return dir / "Steam"; }
  // Paths are relative to dir and must begin with the folder that steam() returns, since the scan
  // starts from there.
  std::string content(std::string_view rest = "") const {
    return "Steam/steamapps/workshop/content/221100/42" + std::string(rest);
  }
  TempDir dir;
};

TEST_F(ModFolder, ScanCollectsFilesDamageAndSizes) {
  // The size is read despite its plus sign. It differs from the real sum of the files, so
  // manifest_size and total_size cannot be mixed up unseen.
  dir.write("Steam/steamapps/workshop/appworkshop_221100.acf",
            R"("AppWorkshop" { "WorkshopItemsInstalled" { "42" { "size" "+987" } } })");
  dir.write(content("/addons/B.PBO"), damaged("bee"));
  dir.write(content("/addons/a.pbo"), damaged("a"));
  dir.write(content("/addons/ok.pbo"), with_trailer("ok"));
  dir.write(content("/addons/ok.pbo.bisign"), "sig");
  // A folder named like a mod file must be neither hashed nor listed.
  fs::create_directories(dir / content("/addons/folder.pbo"));
  dir.write(content("/keys/k.bikey"), "12345");

  const core::ModFilesScan scan = scan_mod_files(steam(), "42");
  EXPECT_EQ(scan.manifest_size, 987u);
  // The names come back in lower case and in order: this list is compared as it is, while files is
  // sorted first because its order is not promised here.
  EXPECT_EQ(scan.damaged, (std::vector<std::string>{"a.pbo", "b.pbo"}));
  ASSERT_TRUE(scan.files);
  auto files = *scan.files;
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"a.pbo", "b.pbo", "ok.pbo", "ok.pbo.bisign"}));
  // The sum takes in the keys folder too, though files lists just the addons: 24 + 22 + 23 + 3 + 5
  // = 77 bytes.
  EXPECT_EQ(scan.total_size,
            damaged("bee").size() + damaged("a").size() + with_trailer("ok").size() + 3 + 5);
  EXPECT_TRUE(scan.present);
  EXPECT_FALSE(scan.unreadable);
}

TEST_F(ModFolder, ScanOfMissingOrBareFolders) {
  // An id that is not a number gives the same result as a scan that found nothing.
  EXPECT_EQ(scan_mod_files(steam(), "4x2"), core::ModFilesScan{});
  const core::ModFilesScan missing = scan_mod_files(steam(), "42");
  EXPECT_FALSE(missing.present);
  EXPECT_FALSE(missing.files);

  // The item folder now exists without addons: present is set and the 11 bytes count, but files
  // stays unset and is not an empty list.
  dir.write(content("/meta.cpp"), "name = \"x\";");
  const core::ModFilesScan bare = scan_mod_files(steam(), "42");
  EXPECT_TRUE(bare.present);
  EXPECT_FALSE(bare.files);
  EXPECT_TRUE(bare.damaged.empty());
  EXPECT_EQ(bare.total_size, 11u);
}

TEST_F(ModFolder, ScanDoesNotCountLinkedFiles) {
  // The link's target is much larger than the real file, so following the link would show at once
  // in total_size.
  dir.write("outside/big", std::string(1000, 'x'));
  dir.write(content("/addons/a.pbo"), with_trailer("a"));
  if (!test::make_file_link(dir / "outside/big", dir / content("/addons/link.pbo")))
    GTEST_SKIP() << "this system makes no file link that shows as one";
  const core::ModFilesScan scan = scan_mod_files(steam(), "42");
  EXPECT_EQ(scan.files, (std::vector<std::string>{"a.pbo"}));
  EXPECT_EQ(scan.total_size, with_trailer("a").size());
}

TEST_F(ModFolder, WalkStopsPastItsEntryLimit) {
  for (int i = 0; i < 4; ++i)
    dir.write(content("/addons/" + std::to_string(i)), "x");
  EXPECT_EQ(ModWalkLimits{}.entries, 200000u);
  // Folders count as entries: addons and its four files make five, which just fits. The extra file
  // makes six and cuts the walk short, so fewer than the five one-byte files are summed.
  const ModWalkLimits five{5, 32};
  EXPECT_FALSE(scan_mod_files(steam(), "42", five).unreadable) << "addons and four files";
  dir.write(content("/one_more"), "x");
  const core::ModFilesScan cut = scan_mod_files(steam(), "42", five);
  EXPECT_TRUE(cut.unreadable);
  EXPECT_LT(cut.total_size, 5u);
}

TEST_F(ModFolder, WalkMarksFoldersBelowItsDepthLimit) {
  dir.write(content("/a/b/file"), "xy");
  // Depth 2 reaches the file inside a/b. With depth 1 the walk marks the scan unreadable and its
  // two bytes are not counted.
  EXPECT_FALSE(scan_mod_files(steam(), "42", {200000, 2}).unreadable);
  const core::ModFilesScan shallow = scan_mod_files(steam(), "42", {200000, 1});
  EXPECT_TRUE(shallow.unreadable);
  EXPECT_EQ(shallow.total_size, 0u);
}

TEST_F(ModFolder, ProbeListsDamagedFilesOrGivesUp) {
  const auto later = std::chrono::steady_clock::now() + std::chrono::hours(1);
  // No value means the probe has no answer; an empty list means it looked and found no damage.
  EXPECT_FALSE(probe_mod_files(steam(), "42", later)) << "no addons folder";
  EXPECT_FALSE(probe_mod_files(steam(), "x", later));

  dir.write(content("/addons/notes.txt"), "x");
  const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  EXPECT_EQ(probe_mod_files(steam(), "42", past), std::vector<std::string>{})
      << "nothing to hash, so the deadline does not matter";

  dir.write(content("/addons/Z.pbo"), damaged("z"));
  dir.write(content("/addons/ok.pbo"), with_trailer("ok"));
  // A file too short for a digest is not reported as damaged. With the past deadline the probe
  // gives no value, not a partial list.
  dir.write(content("/addons/short.pbo"), "tiny");
  EXPECT_EQ(probe_mod_files(steam(), "42", later), std::vector<std::string>{"z.pbo"});
  EXPECT_FALSE(probe_mod_files(steam(), "42", past));
}

}  // namespace
}  // namespace kovra::platform
