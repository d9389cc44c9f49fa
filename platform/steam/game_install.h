#pragma once

// Where the game (Steam app 221100) is installed, whether Steam is busy with it, its version and
// whether the anti-cheat client lies beside it, all read from Steam's and the game's own files.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/snapshot/internal_states.h"
#include "platform/base/error.h"
#include "platform/steam/vdf.h"

namespace kovra::platform {

inline constexpr std::string_view kGameAppId = "221100";

// What the game's app manifest says: the "installdir" text, "stateflags" when it reads as a
// number, and "bytestodownload" (0 when it does not read).
struct AppManifest {
  std::string installdir;
  std::optional<std::uint64_t> state_flags;
  std::uint64_t bytes_to_download = 0;
  friend bool operator==(const AppManifest&, const AppManifest&) = default;
};

// None without an "appstate" block holding an "installdir" text.
[[nodiscard]] std::optional<AppManifest> read_app_manifest(const VdfValue& document);

// The "path" texts of the first 64 entries of "libraryfolders", in order.
[[nodiscard]] std::vector<std::string> library_folder_paths(const VdfValue& document);

// The game in the first of Steam's libraries that has it: the Steam folder first, then the
// folders of "steamapps/libraryfolders.vdf" (at most 64 entries examined, each folder once).
[[nodiscard]] std::optional<core::GameInstall> find_game_install(
    const std::filesystem::path& steam_dir);

[[nodiscard]] std::optional<core::GameInstall> locate_game_in_libraries(
    const std::vector<std::filesystem::path>& libraries, const std::filesystem::path& steam_dir);

// The manifest's update state from its "stateflags" (none when it did not read as a number).
[[nodiscard]] core::GameUpdateState manifest_update_state(std::optional<std::uint64_t> flags);

// The text after the first UTF-16 "ProductVersion" in the bytes that is made only of digits and
// dots.
[[nodiscard]] std::optional<std::string> find_product_version(std::string_view bytes);

// The version of "DayZ_x64.exe" in the game folder. A process-wide cache keyed by the path and the
// file's last-write time keeps the file from being read again while it is unchanged.
[[nodiscard]] std::optional<std::string> read_game_version(const core::GameInstall& install);

// Whether "BattlEye" in the game folder holds the file "beclient_x64.dll" (any letter case); an
// error when the folder is there but cannot be listed.
[[nodiscard]] std::expected<bool, PlatformError> check_battleye_files(
    const core::GameInstall& install);

// How many times read_game_version has read an executable (for tests of the cache).
[[nodiscard]] std::uint64_t game_version_file_reads();

}  // namespace kovra::platform
