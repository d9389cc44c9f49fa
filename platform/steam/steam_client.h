#pragma once

// What the launcher learns about Steam from outside: where it is installed, whether an account is
// signed in, which programs run and whether the game's window responds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/snapshot/internal_states.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

inline constexpr std::string_view kGameImage = "dayz_x64.exe";
inline constexpr std::string_view kSteamImage = "steam.exe";
inline constexpr std::string_view kBattleyeLauncherImage = "dayz_be.exe";

// The state of the windows of the processes of one image name.
enum class GameWindowState : std::uint8_t {
  NoProcess = 0,  // no process of that name runs
  NoWindow = 1,   // such processes run without a visible top-level window
  Hung = 2,       // a visible window of them does not respond
  Fine = 3,       // visible windows, none of them hung
};

[[nodiscard]] std::string_view game_window_state_text(GameWindowState state);

// A registry text value: REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ read as UTF-16LE
// (an odd last byte ignored, invalid units replaced), trailing NULs removed, the NULs inside a
// REG_MULTI_SZ turned into line feeds. None for any other type.
[[nodiscard]] std::optional<std::string> registry_text(const RegistryValue& value);

// The first of these folders that holds "steam.exe" as a file: the registry's SteamPath, then the
// system's default folder. A folder given by a setting comes first and counts when it exists as a
// folder, since a Steam for Linux has no "steam.exe".
[[nodiscard]] std::optional<std::filesystem::path> find_steam_dir(
    const OsServices& os, const std::optional<std::filesystem::path>& setting = std::nullopt);

// "steam.exe" in the Steam folder with the one argument "-shutdown".
[[nodiscard]] Command shutdown_steam_command(const std::filesystem::path& steam_dir);

// The registry's active Steam account number: a 4-byte REG_DWORD (little-endian) or
// REG_DWORD_BIG_ENDIAN; anything else gives none.
[[nodiscard]] std::optional<std::uint32_t> active_steam_user(const OsServices& os);

// The registry's reading combined with the tail of Steam's connection log; never fails.
[[nodiscard]] core::SteamSignInState steam_sign_in_state(const OsServices& os,
                                                         const std::filesystem::path& steam_dir);

// The running processes' image names in full Unicode lower case, in the system's order; none when
// the system gives no list or an empty one.
[[nodiscard]] std::optional<std::vector<std::string>> list_running_processes(const OsServices& os);

// Whether the list holds the name; ASCII letters compare without case, since Windows reports
// "DayZ_x64.exe" for "dayz_x64.exe".
[[nodiscard]] bool holds_process(const std::vector<std::string>& running, std::string_view image);
[[nodiscard]] bool is_game_process(const std::vector<std::string>& running);
[[nodiscard]] bool is_steam_process(const std::vector<std::string>& running);
[[nodiscard]] bool is_battleye_launcher_process(const std::vector<std::string>& running);

// The ids of the processes with the image name (ASCII letters compared without case); none when no
// snapshot of the processes could be taken.
[[nodiscard]] std::optional<std::vector<std::uint32_t>> find_process_ids(const OsServices& os,
                                                                         std::string_view image);

// None when no snapshot of the processes could be taken.
[[nodiscard]] std::optional<GameWindowState> game_window_state(const OsServices& os,
                                                               std::string_view image);

}  // namespace kovra::platform
