/*
 * Checks how the installed game is found and described, on made-up Steam folders in a temporary
 * directory. The fixture's helpers write the library list, the manifests and the starter program
 * that find_game_install reads; the install it returns names the folders the version and
 * anti-cheat file checks then look in. Other tests feed the flag table and the version scan
 * directly with numbers and byte strings. The version cache and its read counter live outside the
 * tests, so the cache test counts from a starting value, and write times are set by hand after a
 * rewrite.
 */
#include "platform/steam/game_install.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "platform/storage/files.h"
#include "tests/support/code_points.h"
#include "tests/support/file_times.h"
#include "tests/support/steam_install.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using core::GameUpdateState;
using test::TempDir;
using test::vdf_quoted;
namespace fs = std::filesystem;

// The anti-cheat files' answer, none when the folder could not be listed.
std::optional<bool> battleye_files(const core::GameInstall& install) {
  // An empty optional equals neither true nor false, so a failed listing fails the comparisons
  // below instead of passing for absent files.
  const auto found = check_battleye_files(install);
  return found ? std::optional<bool>(*found) : std::nullopt;
}

// Both texts go in unescaped, so a folder name holding a quote or backslash would need vdf_quoted
// first. `extra` must be whole lines ending in a newline, since the closing brace follows it
// directly.
std::string manifest(std::string_view installdir, std::string_view flags,
                     std::string_view extra = "") {
  return fmt::format(
      "\"AppState\"\n{{\n\t\"appid\"\t\"221100\"\n\t\"installdir\"\t\"{}\"\n"
      "\t\"StateFlags\"\t\"{}\"\n{}}}\n",
      installdir, flags, extra);
}

// A Steam folder with the game in the library `library` (relative to the fixture).
class GameInstallTest : public ::testing::Test {
 protected:
  fs::path steam() const { return dir / "Steam"; }

  // The manifest alone does not make a library count: the starter program must lie in the game
  // folder too. A second call for the same library replaces its manifest, which the loops over
  // flags rely on.
  void add_game(const std::string& library, std::string_view flags = "4",
                std::string_view extra = "") {
    dir.write(library + "/steamapps/appmanifest_221100.acf", manifest("DayZ", flags, extra));
    dir.write(library + "/steamapps/common/DayZ/DayZ_BE.exe", "MZ");
  }

  // Replaces the whole list, which is kept in the Steam folder whichever libraries it names.
  // Entries are keyed "0", "1" and so on in the order given.
  void library_list(const std::vector<std::string>& paths) {
    std::string text = "\"libraryfolders\"\n{\n";
    for (std::size_t i = 0; i < paths.size(); ++i)
      text +=
          fmt::format("\t\"{}\"\n\t{{\n\t\t\"path\"\t\t\"{}\"\n\t}}\n", i, vdf_quoted(paths[i]));
    text += "}\n";
    dir.write("Steam/steamapps/libraryfolders.vdf", text);
  }

  TempDir dir;
};

// No library list is written here, so the Steam folder must be searched without one.
TEST_F(GameInstallTest, FindsTheGameInTheSteamFolderItself) {
  add_game("Steam");
  auto install = find_game_install(steam());
  ASSERT_TRUE(install);
  EXPECT_EQ(install->library_dir, steam().string());
  EXPECT_EQ(install->game_dir, (steam() / "steamapps" / "common" / "DayZ").string());
  EXPECT_EQ(install->state_flags, 4u);
  EXPECT_EQ(install->update_state, GameUpdateState{GameUpdateState::UpToDate{}});
}

TEST_F(GameInstallTest, PassesOverALibraryWithoutTheStarter) {
  // A manifest without DayZ_BE.exe beside it: the search has to go on to the listed library.
  dir.write("Steam/steamapps/appmanifest_221100.acf", manifest("DayZ", "4"));
  add_game("Second");
  library_list({(dir / "Second").string()});
  auto install = find_game_install(steam());
  ASSERT_TRUE(install);
  EXPECT_EQ(install->library_dir, (dir / "Second").string());
}

TEST_F(GameInstallTest, KeysAreReadWithoutCaseAndDamagedManifestsAreSkipped) {
  // Cut off inside the object, so it gives no install, yet it must not end the search.
  dir.write("Steam/steamapps/appmanifest_221100.acf", "\"AppState\" { \"installdir\" ");
  dir.write("Other/steamapps/appmanifest_221100.acf",
            "\"APPSTATE\" { \"INSTALLDIR\" \"Game\" \"stateflags\" \"6\" }");
  dir.write("Other/steamapps/common/Game/DayZ_BE.exe", "MZ");
  library_list({(dir / "Other").string()});
  auto install = find_game_install(steam());
  ASSERT_TRUE(install);
  EXPECT_EQ(install->update_state, GameUpdateState{GameUpdateState::UpdateQueued{}});
}

TEST_F(GameInstallTest, SteamFolderNamedAgainIsExaminedOnce) {
  fs::create_directories(steam());
  // Three spellings of one folder: plain, with a trailing slash, and by way of `x/..`.
  library_list({steam().string(), steam().string() + "/", (dir / "x/../Steam").string()});
  EXPECT_FALSE(find_game_install(steam()));
  // The Steam folder itself comes first whatever the list says.
  add_game("Steam");
  add_game("Later", "6");
  library_list({(dir / "Later").string()});
  EXPECT_EQ(find_game_install(steam())->library_dir, steam().string());
}

TEST_F(GameInstallTest, OnlyTheFirst64LibraryEntriesAreExamined) {
  fs::create_directories(steam());
  std::vector<std::string> paths;
  for (int i = 0; i < 70; ++i)
    paths.push_back((dir / fmt::format("lib{}", i)).string());
  // Entries count from 0, so lib64 is the 65th and out of reach while lib63 is the 64th and last.
  // The Steam folder, searched besides the list, does not use up one of the 64.
  add_game("lib64");
  library_list(paths);
  EXPECT_FALSE(find_game_install(steam()));
  add_game("lib63");
  EXPECT_EQ(find_game_install(steam())->library_dir, (dir / "lib63").string());
}

TEST(ManifestState, FlagsTable) {
  using S = GameUpdateState;
  struct Case {
    std::optional<std::uint64_t> flags;
    GameUpdateState state;
  };
  // Where several bits are set, one state has to win: 0x300004 is 0x200004 (Applying) with
  // 0x100000 added, and reads as Downloading. Likewise 1026 is 1024 + 2 and reads as Downloading,
  // though the 2 in 6 (4 + 2) means a queued update.
  const std::vector<Case> cases = {
      {4, S::UpToDate{}},         {6, S::UpdateQueued{}},       {1026, S::Downloading{}},
      {0x200004, S::Applying{}},  {0x300004, S::Downloading{}}, {0x400004, S::Applying{}},
      {0x20004, S::Validating{}}, {0x204, S::UpdatePaused{}},   {0x24, S::FilesBroken{}},
      {0, S::Unknown{}},          {std::nullopt, S::Unknown{}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(manifest_update_state(c.flags), c.state) << c.flags.value_or(999);
}

TEST_F(GameInstallTest, UnreadableFlagsAreMissing) {
  // Trailing letters, nothing at all, a minus sign, and a number beyond 64 bits (the largest is
  // about 1.8e19). The install is still found; only its flags are missing.
  for (const std::string flags : {"12a", "", "-4", "99999999999999999999"}) {
    add_game("Steam", flags);
    auto install = find_game_install(steam());
    ASSERT_TRUE(install);
    EXPECT_FALSE(install->state_flags) << flags;
    EXPECT_EQ(install->update_state, GameUpdateState{GameUpdateState::Unknown{}}) << flags;
  }
  add_game("Steam", "+4");
  EXPECT_EQ(find_game_install(steam())->state_flags, 4u);
}

TEST_F(GameInstallTest, ContentLogAndDownloadSize) {
  const std::string queued =
      "[2024-03-01 10:00:00] AppID 221100 state changed : Update Required,Fully Installed,\n";
  const std::string committing =
      "[2024-03-01 10:00:01] AppID 221100 App update changed : Running Update,Committing,\n";
  const std::string running =
      "[2024-03-01 10:00:00] AppID 221100 state changed : Fully Installed,Update Running,\n";
  struct Case {
    std::string flags;
    std::string log;
    GameUpdateState state;
  };
  // The log can overrule the flags: a last line with Committing turns 1026 into Applying, and a
  // running update turns 4 into Downloading. In that last case the size is 0 although the manifest
  // names 5000000 bytes; with 1026 the manifest's size is used.
  const std::vector<Case> cases = {
      {"1026", "", GameUpdateState::Downloading{5000000}},
      {"1026", queued + committing, GameUpdateState::Applying{}},
      {"4", running, GameUpdateState::Downloading{0}},
      {"1026", running, GameUpdateState::Downloading{5000000}},
  };
  for (const auto& c : cases) {
    add_game("Steam", c.flags, "\t\"BytesToDownload\"\t\"5000000\"\n");
    dir.write("Steam/logs/content_log.txt", c.log);
    auto install = find_game_install(steam());
    ASSERT_TRUE(install);
    EXPECT_EQ(install->update_state, c.state) << c.flags << " / " << c.log;
  }
}

// Little-endian UTF-16, right for ASCII text only: "1.2" becomes 31 00 2E 00 32 00.
std::string utf16(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// The key with its terminating null unit, 14 * 2 + 2 = 30 bytes.
const std::string kNeedle = utf16("ProductVersion") + std::string(2, '\0');

TEST(ProductVersion, FirstOccurrenceOfDigitsAndDotsWins) {
  // "Beta" is no version, so the scan moves on to the second needle, at offset 7 + 30 + 8 + 2 + 3
  // + 1 = 51. The four zero bytes after it are two null units of padding to be skipped.
  const std::string exe = "MZ junk" + kNeedle + utf16("Beta") + std::string(2, '\0') + "pad" + "x" +
                          kNeedle + std::string(4, '\0') + utf16("1.27.159420") +
                          std::string(2, '\0');
  // The second needle sits at an odd offset; the units after it are still read pairwise from it.
  EXPECT_EQ(find_product_version(exe), "1.27.159420");
  EXPECT_FALSE(find_product_version("no resource here"));
  // The bytes 00 D8 are the unit 0xD800, half a surrogate pair: the whole value is refused, not
  // cut to "1.2".
  EXPECT_FALSE(
      find_product_version(kNeedle + utf16("1.2") + std::string("\x00\xD8", 2) + utf16("3")));
  // A value without a terminator is read up to the limit of 64 characters.
  EXPECT_EQ(find_product_version(kNeedle + utf16(std::string(70, '9'))), std::string(64, '9'));
}

TEST(GameVersion, CachedByPathAndLastWriteTime) {
  TempDir dir;
  core::GameInstall install;
  install.game_dir = (dir / "DayZ").string();
  EXPECT_FALSE(read_game_version(install));

  dir.write("DayZ/DayZ_x64.exe", "MZ" + kNeedle + utf16("1.26.1") + std::string(2, '\0'));
  const auto reads = game_version_file_reads();
  EXPECT_EQ(read_game_version(install), "1.26.1");
  EXPECT_EQ(read_game_version(install), "1.26.1");
  EXPECT_EQ(game_version_file_reads(), reads + 1);

  const fs::path exe = dir / "DayZ/DayZ_x64.exe";
  dir.write("DayZ/DayZ_x64.exe", "MZ" + kNeedle + utf16("1.27.2") + std::string(2, '\0'));
  // Moved on by five seconds so that the rewrite differs from the first stamp even if both writes
  // fell on the same clock tick.
  const auto cached_stamp = fs::last_write_time(exe) + std::chrono::seconds(5);
  fs::last_write_time(exe, cached_stamp);
  EXPECT_EQ(read_game_version(install), "1.27.2");
  EXPECT_EQ(game_version_file_reads(), reads + 2);

  // A failed scan leaves the cache as it was.
  dir.write("DayZ/DayZ_x64.exe", "no version");
  fs::last_write_time(exe, cached_stamp + std::chrono::seconds(5));
  EXPECT_FALSE(read_game_version(install));
  dir.write("DayZ/DayZ_x64.exe", "changed but same stamp");
  // With the cached stamp back in place the file is not scanned again, so the old version shows
  // that the entry survived the failed scan.
  fs::last_write_time(exe, cached_stamp);
  EXPECT_EQ(read_game_version(install), "1.27.2");
}

// libraryfolders.vdf and the manifest are UTF-8 whatever the system's code page, and so are the
// folders the install names.
TEST_F(GameInstallTest, FoldersNamedInOtherScriptsAreFoundAndRead) {
  const std::string name = test::chars(U"J\u00FCrgen \u4E2D");
  std::string library = path_text(dir.path() / text_path(name));
  // The list is written as Steam writes it on either system, with forward slashes.
  std::ranges::replace(library, '\\', '/');
  const fs::path game = text_path(library) / "steamapps" / "common" / text_path(name);
  test::write_file(text_path(library) / "steamapps" / "appmanifest_221100.acf",
                   manifest(name, "4"));
  test::write_file(game / "DayZ_BE.exe", "MZ");
  test::write_file(game / "DayZ_x64.exe", "MZ" + kNeedle + utf16("1.26.1") + std::string(2, '\0'));
  test::write_file(game / "BattlEye" / "BEClient_x64.dll", "");
  library_list({library});

  const auto install = find_game_install(steam());
  ASSERT_TRUE(install);
  // The library comes back as the list spells it, forward slashes included; the game folder is
  // compared as a path, where the kind of separator does not matter.
  EXPECT_EQ(install->library_dir, library);
  EXPECT_EQ(text_path(install->game_dir), game);
  EXPECT_EQ(read_game_version(*install), "1.26.1");
  EXPECT_EQ(battleye_files(*install), true);
}

// Two versions written within one second, told apart by their write times' fractions.
TEST(GameVersion, ARewriteWithinTheSameSecondIsNoticed) {
  TempDir dir;
  core::GameInstall install;
  install.game_dir = dir.path().string();
  const fs::path exe = dir / "DayZ_x64.exe";
  // A whole second as the base keeps +100 ms and +600 ms inside the same second; a stamp cut to
  // seconds would give 1.28.1 twice.
  const auto second = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                      std::chrono::hours(1);
  dir.write("DayZ_x64.exe", "MZ" + kNeedle + utf16("1.28.1") + std::string(2, '\0'));
  test::set_write_time(exe, second + std::chrono::milliseconds(100));
  EXPECT_EQ(read_game_version(install), "1.28.1");
  dir.write("DayZ_x64.exe", "MZ" + kNeedle + utf16("1.28.2") + std::string(2, '\0'));
  test::set_write_time(exe, second + std::chrono::milliseconds(600));
  EXPECT_EQ(read_game_version(install), "1.28.2");
}

TEST(BattleyeFiles, FileInAnyLetterCaseButNotAFolder) {
  TempDir dir;
  core::GameInstall install;
  install.game_dir = dir.path().string();
  EXPECT_EQ(battleye_files(install), false);
  // Makes a folder bearing the library's name, which must not count as the file.
  fs::create_directories(dir / "BattlEye/beclient_x64.dll");
  EXPECT_EQ(battleye_files(install), false);
  // Gone first: on Windows both names are one.
  fs::remove(dir / "BattlEye/beclient_x64.dll");
  dir.write("BattlEye/BEClient_x64.DLL", "");
  EXPECT_EQ(battleye_files(install), true);
}

}  // namespace
}  // namespace kovra::platform
