// A Steam library deeper than MAX_PATH (260 characters), as a player's may lie: every scan finds
// what is there, in the folder it was asked about. The C runtime's listing behind the C++ library
// cannot take such a path and lists the current folder instead; the current folder here holds
// what the scans look for, so that such a listing cannot pass for the right one.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/crypto/sha1.h"
#include "platform/context/admin_actions.h"
#include "platform/context/event_logs.h"
#include "platform/context/pc_facts.h"
#include "platform/steam/game_install.h"
#include "platform/steam/mod_files_scan.h"
#include "platform/steam/workshop_items.h"
#include "platform/storage/community_files.h"
#include "platform/storage/files.h"
#include "tests/support/child_process.h"
#include "tests/support/code_points.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/steam_install.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::vdf_quoted;

// A ".pbo" whose trailer holds the SHA-1 of the rest, or another digest.
std::string pbo(std::string_view body, bool intact) {
  core::Sha1 sha;
  core::sha1_update(sha, body);
  core::Sha1Digest digest = core::sha1_finish(sha);
  if (!intact)
    digest[0] ^= 0xFF;
  std::string out(body);
  out.push_back('\0');
  out.append(digest.begin(), digest.end());
  return out;
}

class LongPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = deep_ / std::string(110, 'l') / std::string(110, 'm') /
               text_path(test::chars(U"\u0418\u0433\u0440\u044b Steam"));
    ASSERT_GT(library_.native().size(), 260U);
    ASSERT_GT(game().native().size(), 260U);
    for (const char* name :
         {"BEClient_x64.dll", "DayZ_BE.exe", "dxgi.dll", "addons/decoy.pbo", "meta.cpp"})
      write(decoy_ / name, "decoy");
    before_ = fs::current_path();
    fs::current_path(decoy_);
  }

  void TearDown() override {
    fs::current_path(before_);
    // The deep folder goes by the launcher's own removal, which has to list it rightly too.
    EXPECT_TRUE(remove_tree(deep_));
    EXPECT_FALSE(is_folder_at(deep_));
  }

  static void write(const fs::path& file, std::string_view bytes) {
    ASSERT_TRUE(create_folders(file.parent_path())) << path_text(file);
    ASSERT_TRUE(write_file_atomic(file, bytes)) << path_text(file);
  }

  fs::path steam() const { return dir_ / "Steam"; }
  fs::path game() const { return library_ / "steamapps" / "common" / "DayZ"; }
  fs::path content(std::string_view id) const { return workshop_content_dir(library_, id); }

  void add_game() {
    write(steam() / "steamapps" / "libraryfolders.vdf",
          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
              vdf_quoted(path_text(library_)) + "\"\n\t}\n}\n");
    write(library_ / "steamapps" / "appmanifest_221100.acf",
          "\"AppState\"\n{\n\t\"appid\"\t\"221100\"\n\t\"installdir\"\t\"DayZ\"\n"
          "\t\"StateFlags\"\t\"4\"\n}\n");
    write(game() / "DayZ_BE.exe", "MZ");
    write(game() / "BattlEye" / "BEService_x64.exe", "MZ");
  }

  test::TempDir dir_;
  fs::path deep_ = dir_ / "deep";
  fs::path decoy_ = dir_ / "decoy";
  fs::path library_;
  fs::path before_;
};

TEST_F(LongPathsTest, TheGameItsAntiCheatFilesAndItsFolderAreRead) {
  add_game();
  const auto install = find_game_install(steam());
  ASSERT_TRUE(install);
  EXPECT_EQ(text_path(install->game_dir), game());

  auto battleye = check_battleye_files(*install);
  ASSERT_TRUE(battleye) << battleye.error().describe();
  EXPECT_FALSE(*battleye);
  write(game() / "BattlEye" / "BEClient_x64.dll", "MZ");
  battleye = check_battleye_files(*install);
  ASSERT_TRUE(battleye) << battleye.error().describe();
  EXPECT_TRUE(*battleye);

  EXPECT_EQ(plain_file_names(game()), std::vector<std::string>{"DayZ_BE.exe"});
  write(game() / "d3d9.dll", "MZ");
  EXPECT_EQ(move_files_aside(game()), FixOutcome{FixOutcome::Done{}});
  EXPECT_TRUE(is_regular_file_at(game() / "_disabled_by_launcher" / "d3d9.dll"));
  EXPECT_FALSE(is_regular_file_at(game() / "d3d9.dll"));
  EXPECT_TRUE(is_regular_file_at(decoy_ / "dxgi.dll"));
}

TEST_F(LongPathsTest, AnInstalledModIsFoundScannedAndForgotten) {
  const std::string intact = pbo("the mod's own data", true);
  write(library_ / "steamapps" / "workshop" / "appworkshop_221100.acf",
        "\"AppWorkshop\"\n{\n\t\"appid\"\t\"221100\"\n\t\"WorkshopItemsInstalled\"\n\t{\n"
        "\t\t\"42\"\n\t\t{\n\t\t\t\"size\"\t\"" +
            std::to_string(intact.size() + 2 * 40) +
            "\"\n\t\t\t\"manifest\"\t\"7\"\n\t\t}\n"
            "\t\t\"43\"\n\t\t{\n\t\t\t\"manifest\"\t\"8\"\n\t\t}\n\t}\n}\n");
  write(content("42") / "meta.cpp", "name = \"Deep mod\";\n");
  write(content("42") / "Addons" / "intact.pbo", intact);
  write(content("42") / "Addons" / "damaged.pbo", pbo("the mod's own data", false));
  // Listed, but without its "addons" folder: not installed.
  write(content("43") / "meta.cpp", "name = \"Half a mod\";\n");

  WorkshopScans kept;
  const std::vector<std::string> ids = {"42", "43"};
  const auto items = scan_workshop_items(kept, library_, ids);
  ASSERT_EQ(items.size(), 2U);
  EXPECT_TRUE(items[0].installed);
  EXPECT_EQ(items[0].name, "Deep mod");
  EXPECT_EQ(items[0].manifest, "7");
  EXPECT_FALSE(items[1].installed);
  EXPECT_EQ(items[1].name, "Half a mod");

  const core::ModFilesScan scan = scan_mod_files(library_, "42");
  EXPECT_TRUE(scan.present);
  EXPECT_FALSE(scan.unreadable);
  EXPECT_EQ(scan.files, (std::vector<std::string>{"damaged.pbo", "intact.pbo"}));
  EXPECT_EQ(scan.damaged, std::vector<std::string>{"damaged.pbo"});
  EXPECT_EQ(scan.total_size, 2 * intact.size() + std::string("name = \"Deep mod\";\n").size());
  EXPECT_EQ(
      probe_mod_files(library_, "42", std::chrono::steady_clock::now() + std::chrono::minutes(10)),
      std::vector<std::string>{"damaged.pbo"});

  ASSERT_TRUE(forget_workshop_item(library_, "42"));
  EXPECT_FALSE(is_folder_at(content("42")));
  EXPECT_TRUE(is_folder_at(content("43")));
}

// The launcher's own files deep down too: crash dumps, the covers folder, stale temporary files;
// and a folder that is not there is an error that says so, never a listing of another one.
TEST_F(LongPathsTest, TheLaunchersOwnFoldersAndAMissingOne) {
  auto missing = list_folder(library_ / "missing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found()) << missing.error().describe();

  test::FakeOs os;
  os.machine->env["LOCALAPPDATA"] = path_text(library_);
  write(library_ / "DayZ" / "DayZ_x64.mdmp", "dump");
  const auto dumps = list_crash_dumps(*os.services());
  ASSERT_TRUE(dumps);
  ASSERT_EQ(dumps->size(), 1U);
  EXPECT_EQ(dumps->front().name, "DayZ_x64.mdmp");

  const fs::path data = library_ / "kovra";
  write(data / "state" / "news" / "covers" / "site-0123456789abcdef", "kept");
  write(data / "state" / "news" / "covers" / "site-fedcba9876543210", "dropped");
  const std::vector<std::string> kept = {"site-0123456789abcdef"};
  ASSERT_TRUE(prune_news_covers(data, kept));
  auto covers = list_folder(data / "state" / "news" / "covers");
  ASSERT_TRUE(covers);
  ASSERT_EQ(covers->size(), 1U);
  EXPECT_EQ(covers->front().name, "site-0123456789abcdef");

  const std::string stale = "settings.json." + std::to_string(test::dead_process_id()) + ".0.tmp";
  write(data / stale, "cut");
  EXPECT_EQ(remove_stale_temp_files(data), 1U);
  EXPECT_FALSE(is_regular_file_at(data / stale));
}

}  // namespace
}  // namespace kovra::platform
