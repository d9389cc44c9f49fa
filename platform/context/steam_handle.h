#pragma once

// The platform handle's operations on Steam, the game, program starts and the Workshop: each takes
// the platform context for the system's services, the Steam folder setting and the data directory.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/snapshot/internal_states.h"
#include "core/steam/mod_files.h"
#include "platform/context/context.h"
#include "platform/os/programs.h"
#include "platform/steam/mod_files_scan.h"
#include "platform/steam/steam_client.h"
#include "platform/steam/workshop_details.h"
#include "platform/steam/workshop_helper.h"
#include "platform/steam/workshop_items.h"

namespace kovra::platform {

// What the game's start needs: the game folder, its arguments and the folders of the mods to load.
struct GameLaunch {
  std::filesystem::path game_dir;
  std::vector<std::string> arguments;
  std::vector<std::filesystem::path> mod_dirs;
};

struct GameStartOutcome {
  struct Started {
    friend bool operator==(const Started&, const Started&) = default;
  };
  // The system refused the start because the file holds or held a virus (errors 225 and 226).
  struct AntivirusBlocked {
    std::string text;
    friend bool operator==(const AntivirusBlocked&, const AntivirusBlocked&) = default;
  };
  struct Failed {
    std::string text;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Started, AntivirusBlocked, Failed> value;
  friend bool operator==(const GameStartOutcome&, const GameStartOutcome&) = default;
};

// "antivirus: " and the text for a blocked start, the text alone for another failure; empty when
// the game started.
[[nodiscard]] std::string display_text(const GameStartOutcome& outcome);

[[nodiscard]] std::optional<std::filesystem::path> find_steam_dir(const PlatformContext& context);
[[nodiscard]] core::SteamSignInState steam_sign_in_state(const PlatformContext& context,
                                                         const std::filesystem::path& steam_dir);
[[nodiscard]] std::optional<std::vector<std::string>> list_running_processes(
    const PlatformContext& context);
// For the game's image name, "dayz_x64.exe".
[[nodiscard]] std::optional<GameWindowState> game_window_state(const PlatformContext& context);
[[nodiscard]] std::optional<std::vector<std::uint32_t>> find_process_ids(
    const PlatformContext& context);

// Whether "steam_api64.dll" in the Steam folder is a regular file.
[[nodiscard]] bool steam_api_dll_present(const std::filesystem::path& steam_dir);

[[nodiscard]] std::expected<void, PlatformError> start_steam_process(
    const PlatformContext& context, const std::filesystem::path& steam_dir);
[[nodiscard]] std::expected<void, PlatformError> run_steam_with_arguments(
    const PlatformContext& context, const std::filesystem::path& steam_dir, std::string_view arg);
// Success means only that the shut-down command started.
[[nodiscard]] std::expected<void, PlatformError> shutdown_steam(
    const PlatformContext& context, const std::filesystem::path& steam_dir);
[[nodiscard]] GameStartOutcome start_game(const PlatformContext& context, const GameLaunch& launch);

[[nodiscard]] std::expected<void, PlatformError> open_link(const PlatformContext& context,
                                                           std::string_view app_link,
                                                           std::string_view fallback);
[[nodiscard]] std::expected<void, PlatformError> open_https_url(
    const PlatformContext& context, std::string_view address,
    std::chrono::milliseconds wait = kHandlerAnswerWait);

// Makes sure "servers.json" exists in the data directory and opens it in the text editor.
[[nodiscard]] std::expected<void, PlatformError> open_servers_file_in_notepad(
    const PlatformContext& context);
// Opens one of the launcher's own text files in the data directory ("servers.json",
// "settings.json", "logs/launcher.log") in the text editor, creating it empty (with its folders)
// when missing. Any other path is refused and nothing is created.
[[nodiscard]] std::expected<void, PlatformError> open_file_in_notepad(
    const PlatformContext& context, const std::filesystem::path& path);

// The Workshop items of the library, kept by the context from one round to the next.
[[nodiscard]] std::vector<InstalledItem> scan_workshop_items(
    const PlatformContext& context, const std::filesystem::path& library_dir,
    std::span<const std::string> ids);
[[nodiscard]] std::optional<WorkshopDetailsMap> fetch_workshop_details(
    const PlatformContext& context, std::span<const std::string> ids);
[[nodiscard]] std::expected<std::unique_ptr<WorkshopHelper>, PlatformError> start_workshop_helper(
    const PlatformContext& context, const std::filesystem::path& steam_dir,
    std::span<const std::string> ids);

}  // namespace kovra::platform
