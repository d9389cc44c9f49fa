// The program itself on Windows: kovra.exe without its window (the switch that only tests pass),
// started as a player starts it and driven through its console lines
// (app/commands/command_console.h). Its data folder is the user's
// roaming application data, which the test points at a folder of its own for its duration, as a
// redirected profile folder would be.

#include "build_version.h"
#include "core/json/json.h"
#include "platform/storage/files.h"
#include "tests/scenarios/game_server_peer.h"
#include "tests/scenarios/harness.h"
#include "tests/scenarios/steam_peer.h"
#include "tests/scenarios/system_stand_ins.h"
#include "tests/support/piped_program.h"
#include "tests/support/programs.h"
#include "tests/support/roaming_folder_win32.h"
#include "tests/support/scoped_env_win32.h"
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kovra::test::scenario {
namespace {

using namespace std::chrono_literals;

// Steam's keys of the current user as Steam writes them: its folder (in Steam's own form, forward
// slashes) and the signed-in account. Removed again at the end.
class SteamKeys {
 public:
  SteamKeys(const std::filesystem::path& steam_dir, DWORD account) {
    const std::wstring path = steam_dir.generic_wstring();
    EXPECT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kSteamKey, L"SteamPath", REG_SZ, path.c_str(),
                                static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kActiveProcessKey, L"ActiveUser", REG_DWORD,
                                &account, sizeof account),
              ERROR_SUCCESS);
  }
  SteamKeys(const SteamKeys&) = delete;
  SteamKeys& operator=(const SteamKeys&) = delete;
  ~SteamKeys() { ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam"); }

 private:
  static constexpr const wchar_t* kSteamKey = L"Software\\Valve\\Steam";
  static constexpr const wchar_t* kActiveProcessKey = L"Software\\Valve\\Steam\\ActiveProcess";
};

// A path as Steam writes it into its VDF files: UTF-8, Windows' separators, each escaped.
std::string vdf_path(const std::filesystem::path& path) {
  return vdf_quoted(platform::path_text(path.lexically_normal()));
}

// A Steam installation laid out as on Windows: in the Steam folder Steam's program and its client
// library (the stand-in library, answering as `steam_script` says), and the library list naming
// a second library folder, which holds the game installed and up to date and an empty Workshop.
void write_windows_steam_folder(const std::filesystem::path& steam,
                                const std::filesystem::path& library,
                                std::string_view steam_script) {
  place_waiting_program(steam / "steam.exe");
  std::filesystem::copy_file(KOVRA_FAKE_STEAM_API, steam / "steam_api64.dll");
  write_file(steam / "fake_steam.txt", steam_script);
  write_file(
      steam / "steamapps/libraryfolders.vdf",
      fmt::format("\"libraryfolders\"\n{{\n\t\"0\"\n\t{{\n\t\t\"path\"\t\t\"{}\"\n"
                  "\t\t\"apps\"\n\t\t{{\n\t\t}}\n\t}}\n\t\"1\"\n\t{{\n\t\t\"path\"\t\t\"{}\"\n"
                  "\t\t\"apps\"\n\t\t{{\n\t\t\t\"221100\"\t\t\"1\"\n\t\t}}\n\t}}\n}}\n",
                  vdf_path(steam), vdf_path(library)));
  write_file(library / "steamapps/appmanifest_221100.acf",
             "\"AppState\"\n{\n\t\"appid\"\t\"221100\"\n\t\"installdir\"\t\"DayZ\"\n"
             "\t\"StateFlags\"\t\"4\"\n\t\"BytesToDownload\"\t\"0\"\n}\n");
  const auto game = library / "steamapps/common/DayZ";
  write_game_executable(game, game_executable(kGameVersion));
  write_game_starter(game, SteamPeer::Game::StaysUp, library / "crash-reports");
  write_file(game / "BattlEye/BEClient_x64.dll", "");
  write_workshop_items(library, {});
}

// kovra.exe on its console lines: commands answered in order, snapshots as they are published.
class LauncherProgram {
 public:
  LauncherProgram() : program_({KOVRA_PROGRAM, "--console-launcher-for-tests"}) {}

  [[nodiscard]] bool wait_ready() { return next_line(60s) == std::optional<std::string>("ready"); }

  // Sends a command and gives its answer line's verdict and JSON; none when it never came.
  std::optional<std::pair<bool, std::string>> call(std::string_view name,
                                                   std::string_view args = "{}") {
    const std::string prefix = fmt::format("answer {} ", sent_++);
    program_.send(fmt::format("{} {}", name, args));
    for (;;) {
      const auto line = next_line(30s);
      if (!line)
        return std::nullopt;
      if (line->starts_with(prefix + "ok "))
        return std::pair(true, line->substr(prefix.size() + 3));
      if (line->starts_with(prefix + "refused "))
        return std::pair(false, line->substr(prefix.size() + 8));
    }
  }

  // Reads the published snapshots (after asking for the current one) until the JSON text at
  // `path` is `json`; whether it came within `limit`.
  [[nodiscard]] bool wait_for_key(std::string_view path, std::string_view json,
                                  std::chrono::milliseconds limit = 30s) {
    const auto current = call("get_snapshot");
    if (current && holds(current->second, path, json))
      return true;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      const auto line = next_line(std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now()));
      if (line && line->starts_with("snapshot ") &&
          holds(line->substr(std::string_view("snapshot ").size()), path, json))
        return true;
    }
    ADD_FAILURE() << "not seen within " << limit.count() << " ms: " << path << " == " << json
                  << "\nlast snapshot: " << last_snapshot_;
    return false;
  }

  void close_input() { program_.close_input(); }
  [[nodiscard]] int wait_end() { return program_.wait_end(); }

 private:
  bool holds(const std::string& text, std::string_view path, std::string_view json) {
    last_snapshot_ = text;
    const auto value = core::json::parse(text);
    return value && json_text(at_path(*value, path)) == json;
  }

  std::optional<std::string> next_line(std::chrono::milliseconds limit) {
    return program_.line(limit);
  }

  PipedProgram program_;
  int sent_ = 0;
  std::string last_snapshot_;
};

TEST(WindowsProgram, StartsOnTheRoamingFolderAnswersCommandsAndPublishesSnapshots) {
  const TempDir dir;
  const RoamingFolderRedirect roaming(dir / "roaming");
  const auto data = dir / "roaming/com.halbrek.kovralauncher";
  write_file(data / "servers.json",
             R"({"servers":[{"id":"eu-1","name":"EU 1","host":"127.0.0.1","port":2302,)"
             R"("query_port":9}]})");

  LauncherProgram launcher;
  ASSERT_TRUE(launcher.wait_ready());
  const auto shown = launcher.call("get_snapshot");
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->first);
  EXPECT_NE(shown->second.find(R"("version":")" + std::string(kBuildVersion) + "\""),
            std::string::npos)
      << shown->second;

  // No Steam on this computer: the registry names none and the default folder is empty.
  EXPECT_TRUE(launcher.wait_for_key("readiness.state", R"("STEAM_NOT_FOUND")"));
  EXPECT_EQ(launcher.call("set_profile_name", R"({"name":"Rook"})"),
            std::optional(std::pair(true, std::string("null"))));
  EXPECT_TRUE(launcher.wait_for_key("settings.profile_name", R"("Rook")"));
  EXPECT_EQ(launcher.call("no_such_command"),
            std::optional(std::pair(false, std::string(R"("Command no_such_command not found")"))));
  EXPECT_EQ(
      launcher.call("set_language", "{"),
      std::optional(std::pair(false, std::string(R"("arguments that do not read as JSON")"))));

  launcher.close_input();
  EXPECT_EQ(launcher.wait_end(), 0);
  EXPECT_TRUE(std::filesystem::exists(data / "settings.json"));
  EXPECT_TRUE(std::filesystem::exists(data / "logs/launcher.log"));
}

// From a computer without Steam to a server ready to play: Steam installed as on Windows (found
// through the registry, the game in a second library folder), started, and the server's mod
// fetched by the program's own download helper through Steam's client library. The folders'
// names are not ASCII, so the helper's arguments carry UTF-8 from the launcher to the library's
// loading.
TEST(WindowsProgram, FromNoSteamToReadyWithSteamLaidOutAsOnWindows) {
  const WorkshopMod mod{.id = 1559212036, .name = "Mod A"};
  const TempDir dir;
  const RoamingFolderRedirect roaming(dir / "roaming");
  const GameServerPeer server({.info = server_info("KOVRA Livonia", "enoch", 3),
                               .mods = {{.id = mod.id, .name = mod.name}}});
  write_file(dir / "roaming/com.halbrek.kovralauncher/servers.json",
             fmt::format(R"({{"servers":[{{"id":"eu-1","name":"EU 1","host":"127.0.0.1",)"
                         R"("port":2302,"query_port":{}}}]}})",
                         server.query_port()));
  // Windows' own curl (Wine has none) asks Steam's Web API about the mod: through a proxy that
  // refuses it fails as offline, so nothing leaves this computer and the installed version holds.
  const ScopedWideEnv no_web(L"HTTPS_PROXY", L"http://127.0.0.1:9");
  LauncherProgram launcher;
  ASSERT_TRUE(launcher.wait_ready());
  ASSERT_TRUE(launcher.wait_for_key("readiness.state", R"("STEAM_NOT_FOUND")"));
  // The mod is fetched when the player asks, not on the launcher's own.
  ASSERT_EQ(launcher.call("set_auto_download_mods", R"({"on":false})"),
            std::optional(std::pair(true, std::string("null"))));

  const auto home = dir.path() / platform::text_path("J\u00fcrgen \u4e2d");
  const auto steam = home / "Steam";
  const auto library = home / "SteamLibrary";
  // Steam subscribes the item, downloads it when asked and has it installed.
  write_windows_steam_folder(steam, library,
                             fmt::format("state {0} 0 1 1 5\nframe 2 subscribed {0} 1\n"
                                         "frame 4 downloaded {0} 1\n",
                                         mod.id));
  const SteamKeys keys(steam, 7);
  ASSERT_TRUE(launcher.wait_for_key("readiness.state", R"("STEAM_NOT_RUNNING")"));
  EXPECT_TRUE(launcher.wait_for_key("readiness.client_version", R"("1.26.159040")"));

  const Program steam_running({platform::path_text(steam / "steam.exe"), "600"}, {},
                              dir / "steam.out");
  ASSERT_TRUE(launcher.wait_for_key("readiness.state", R"("MODS_NOT_READY")"));
  EXPECT_TRUE(launcher.wait_for_key("readiness.mods.0.state", R"("MISSING")"));

  EXPECT_EQ(launcher.call("download_mods"), std::optional(std::pair(true, std::string("null"))));
  // Steam puts the item into the game's library once the helper has asked for it.
  const auto calls = steam / "fake_steam_calls.txt";
  const auto asked = fmt::format("DownloadItem {} high", mod.id);
  ASSERT_TRUE(wait_until([&] { return whole_file(calls).find(asked) != std::string::npos; }, 60s))
      << whole_file(calls);
  write_workshop_items(library, {mod});

  EXPECT_TRUE(launcher.wait_for_key("readiness.state", R"("READY")"));
  EXPECT_TRUE(launcher.wait_for_key("readiness.server_id", R"("eu-1")"));
  EXPECT_TRUE(launcher.wait_for_key("readiness.mods.0.local", R"("5550001")"));
  EXPECT_TRUE(launcher.wait_for_key("mods_job.running", "false"));
  EXPECT_TRUE(launcher.wait_for_key("mods_job.problem", "null"));
  // The helper ran on the game's app id, subscribed the item and shut Steam's library down.
  const std::string noted = whole_file(calls);
  EXPECT_TRUE(noted.starts_with("InitFlat SteamAppId=221100\n")) << noted;
  EXPECT_NE(noted.find(fmt::format("SubscribeItem {}\n", mod.id)), std::string::npos) << noted;
  EXPECT_TRUE(wait_until([&] { return whole_file(calls).ends_with("Shutdown\n"); }, 30s))
      << whole_file(calls);
  launcher.close_input();
  EXPECT_EQ(launcher.wait_end(), 0);
}

}  // namespace
}  // namespace kovra::test::scenario
