#include "platform/context/steam_handle.h"

#include <gtest/gtest.h>

#include "core/encoding/debug_text.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::FakeOs;
using test::TempDir;
namespace fs = std::filesystem;

class SteamHandleTest : public ::testing::Test {
 protected:
  std::shared_ptr<const PlatformContext> context(std::shared_ptr<const OsServices> services,
                                                 std::optional<fs::path> steam = std::nullopt) {
    auto log = open_log_writer(dir / "data/logs");
    EXPECT_TRUE(log);
    return std::make_shared<const PlatformContext>(std::move(*log), dir / "data",
                                                   std::unexpected(std::string("no client")),
                                                   std::move(services), std::move(steam));
  }
  TempDir dir;
  FakeOs os;
};

TEST_F(SteamHandleTest, GameStartRefusedForAVirusIsTold) {
  os.programs->on_spawn = [](const Command&) -> std::expected<void, PlatformError> {
    return std::unexpected(PlatformError{ErrorKind::Uncategorized,
                                         225,
                                         "Operation did not complete successfully because the "
                                         "file contains a virus (os error 225)",
                                         {},
                                         {}});
  };
  const GameLaunch launch{"C:\\Games\\DayZ", {"-connect=1.2.3.4"}, {}};
  const GameStartOutcome outcome = start_game(*context(os.services()), launch);
  // The program's path as the system joins it, quoted with its backslashes escaped.
#ifdef _WIN32
  const std::string quoted = R"("C:\\Games\\DayZ\\DayZ_BE.exe")";
#else
  const std::string quoted = R"("C:\\Games\\DayZ/DayZ_BE.exe")";
#endif
  const std::string text =
      quoted +
      ": Operation did not complete successfully because the file contains a virus (os error "
      "225)";
  ASSERT_EQ(outcome, (GameStartOutcome{GameStartOutcome::AntivirusBlocked{text}}));
  EXPECT_EQ(display_text(outcome), "antivirus: " + text);
  EXPECT_EQ(os.programs->spawned()[0].working_dir, fs::path("C:\\Games\\DayZ"));
}

TEST_F(SteamHandleTest, MissingStarterIsAPlainFailure) {
  // The game's folder is there (else Windows reports the missing working folder first).
  fs::create_directories(dir / "DayZ");
  const GameLaunch launch{dir / "DayZ", {}, {}};
  const GameStartOutcome outcome = start_game(*context(system_os_services()), launch);
#ifdef _WIN32
  // ERROR_FILE_NOT_FOUND in the system's own words (Wine words it its own way).
  const std::string missing = PlatformError::from_system_code(2).text;
#else
  const std::string missing = "No such file or directory (os error 2)";
#endif
  const std::string text =
      core::debug_quoted((dir / "DayZ" / "DayZ_BE.exe").string()) + ": " + missing;
  EXPECT_EQ(outcome, (GameStartOutcome{GameStartOutcome::Failed{text}}));
  EXPECT_EQ(display_text(outcome), text);
}

TEST_F(SteamHandleTest, SteamStartsAndStops) {
  auto ctx = context(os.services());
  ASSERT_TRUE(start_steam_process(*ctx, "/steam"));
  ASSERT_TRUE(run_steam_with_arguments(*ctx, "/steam", "steam://rungameid/221100"));
  ASSERT_TRUE(shutdown_steam(*ctx, "/steam"));
  const std::vector<Command> want = {
      {"/steam/steam.exe", {}, std::nullopt},
      {"/steam/steam.exe", {"steam://rungameid/221100"}, std::nullopt},
      {"/steam/steam.exe", {"-shutdown"}, std::nullopt},
  };
  EXPECT_EQ(os.programs->spawned(), want);
}

TEST_F(SteamHandleTest, SteamFolderFromTheContextsSetting) {
  fs::create_directories(dir / "linux-steam");
  EXPECT_EQ(find_steam_dir(*context(os.services(), dir / "linux-steam")), dir / "linux-steam");
  os.places->steam_default = dir / "nowhere";
  EXPECT_FALSE(find_steam_dir(*context(os.services())));
}

TEST_F(SteamHandleTest, SteamLibraryPresenceNeedsAFile) {
  EXPECT_FALSE(steam_api_dll_present(dir.path()));
  fs::create_directories(dir / "steam_api64.dll");
  EXPECT_FALSE(steam_api_dll_present(dir.path()));
  TempDir other;
  other.write("steam_api64.dll", "MZ");
  EXPECT_TRUE(steam_api_dll_present(other.path()));
}

TEST_F(SteamHandleTest, GameProbesUseTheGamesImageName) {
  os.processes->processes = std::vector<ProcessEntry>{{4, "DayZ_x64.exe"}, {5, "DayZ_BE.exe"}};
  os.processes->windows = {{4, true, false}};
  auto ctx = context(os.services());
  EXPECT_EQ(find_process_ids(*ctx), std::vector<std::uint32_t>{4});
  EXPECT_EQ(game_window_state(*ctx), GameWindowState::Fine);
}

TEST_F(SteamHandleTest, LogFileIsCreatedEmptyWithItsFolderAndOpened) {
  auto ctx = context(os.services());
  const fs::path log = dir / "data/logs/launcher.log";
  ASSERT_TRUE(open_file_in_notepad(*ctx, log));
  EXPECT_TRUE(fs::exists(log));
  EXPECT_EQ(dir.read("data/logs/launcher.log"), "");
  ASSERT_EQ(os.programs->spawned().size(), 1u);
  EXPECT_EQ(os.programs->spawned()[0].program, fs::path("/fake/system/notepad.exe"));
  EXPECT_EQ(os.programs->spawned()[0].args, std::vector<std::string>{log.string()});

  dir.write("data/logs/launcher.log", "kept\n");
  ASSERT_TRUE(open_file_in_notepad(*ctx, log));
  EXPECT_EQ(dir.read("data/logs/launcher.log"), "kept\n");
}

TEST_F(SteamHandleTest, FileThatCannotBeMadeIsNotOpened) {
  dir.write("data/logs", "a file where the folder should be");
  auto result = open_file_in_notepad(*context(os.services()), dir / "data/logs/launcher.log");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().os_code, 0) << result.error().text;
  EXPECT_TRUE(os.programs->spawned().empty());
}

TEST_F(SteamHandleTest, OtherFilesAreNeverCreatedOrOpened) {
  auto ctx = context(os.services());
  for (const fs::path& path : {dir / "elsewhere/new.txt", dir / "data/../elsewhere/settings.json",
                               dir / "data/state/launch.json", fs::path("settings.json")}) {
    auto result = open_file_in_notepad(*ctx, path);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().text, "not a file of the launcher");
  }
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  EXPECT_TRUE(os.programs->spawned().empty());
}

TEST_F(SteamHandleTest, ServersFileIsMadeBeforeItOpens) {
  auto ctx = context(os.services());
  ASSERT_TRUE(open_servers_file_in_notepad(*ctx));
  EXPECT_EQ(dir.read("data/servers.json"), "{\n  \"servers\": []\n}\n");
  ASSERT_EQ(os.programs->spawned().size(), 1u);
  EXPECT_EQ(os.programs->spawned()[0].args[0], (dir / "data" / "servers.json").string());
}

TEST_F(SteamHandleTest, NoEditorIsAnError) {
  os.places->tools.erase("notepad");
  auto result = open_servers_file_in_notepad(*context(os.services()));
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_not_found());
}

}  // namespace
}  // namespace kovra::platform
