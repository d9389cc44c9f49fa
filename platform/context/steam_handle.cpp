#include "platform/context/steam_handle.h"

#include <system_error>

#include "core/encoding/debug_text.h"
#include "platform/os/programs.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"
#include "platform/storage/log.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

// The system errors of a start refused because of a virus, or of a file removed as one.
constexpr int kErrorVirusInfected = 225;
constexpr int kErrorVirusDeleted = 226;

std::expected<void, PlatformError> open_in_editor(const PlatformContext& context,
                                                  const fs::path& file) {
  auto command = context.os().places->open_in_text_editor(file);
  if (!command)
    return std::unexpected(PlatformError::of(ErrorKind::NotFound, "no text editor on this system"));
  return context.os().programs->spawn_detached(*command);
}

bool is_launcher_text_file(const PlatformContext& context, const fs::path& path) {
  const fs::path wanted = path.lexically_normal();
  for (const fs::path& relative :
       {fs::path(kServersFile), fs::path(kSettingsFile), fs::path("logs") / kLogFileName}) {
    if (wanted == (context.data_dir() / relative).lexically_normal())
      return true;
  }
  return false;
}

}  // namespace

std::string display_text(const GameStartOutcome& outcome) {
  if (const auto* blocked = std::get_if<GameStartOutcome::AntivirusBlocked>(&outcome.value))
    return "antivirus: " + blocked->text;
  if (const auto* failed = std::get_if<GameStartOutcome::Failed>(&outcome.value))
    return failed->text;
  return {};
}

std::optional<fs::path> find_steam_dir(const PlatformContext& context) {
  return find_steam_dir(context.os(), context.steam_dir_setting());
}

core::SteamSignInState steam_sign_in_state(const PlatformContext& context,
                                           const fs::path& steam_dir) {
  return steam_sign_in_state(context.os(), steam_dir);
}

std::optional<std::vector<std::string>> list_running_processes(const PlatformContext& context) {
  return list_running_processes(context.os());
}

std::optional<GameWindowState> game_window_state(const PlatformContext& context) {
  return game_window_state(context.os(), kGameImage);
}

std::optional<std::vector<std::uint32_t>> find_process_ids(const PlatformContext& context) {
  return find_process_ids(context.os(), kGameImage);
}

bool steam_api_dll_present(const fs::path& steam_dir) {
  return is_regular_file_at(steam_dir / "steam_api64.dll");
}

std::expected<void, PlatformError> start_steam_process(const PlatformContext& context,
                                                       const fs::path& steam_dir) {
  return spawn_detached(context.os(), Command{steam_dir / "steam.exe", {}, std::nullopt});
}

std::expected<void, PlatformError> run_steam_with_arguments(const PlatformContext& context,
                                                            const fs::path& steam_dir,
                                                            std::string_view arg) {
  return spawn_detached(context.os(),
                        Command{steam_dir / "steam.exe", {std::string(arg)}, std::nullopt});
}

std::expected<void, PlatformError> shutdown_steam(const PlatformContext& context,
                                                  const fs::path& steam_dir) {
  return spawn_detached(context.os(), shutdown_steam_command(steam_dir));
}

GameStartOutcome start_game(const PlatformContext& context, const GameLaunch& launch) {
  const Command command = game_launch_command(launch.game_dir, launch.arguments, launch.mod_dirs);
  auto started = spawn_detached(context.os(), command);
  if (started)
    return {GameStartOutcome::Started{}};
  std::string text = core::debug_quoted(path_text(command.program));
  text += ": ";
  text += started.error().text;
  if (started.error().os_code == kErrorVirusInfected ||
      started.error().os_code == kErrorVirusDeleted)
    return {GameStartOutcome::AntivirusBlocked{std::move(text)}};
  return {GameStartOutcome::Failed{std::move(text)}};
}

std::expected<void, PlatformError> open_link(const PlatformContext& context,
                                             std::string_view app_link, std::string_view fallback) {
  return open_link(context.os(), app_link, fallback);
}

std::expected<void, PlatformError> open_https_url(const PlatformContext& context,
                                                  std::string_view address,
                                                  std::chrono::milliseconds wait) {
  return open_https_url(context.os(), address, wait);
}

std::expected<void, PlatformError> open_servers_file_in_notepad(const PlatformContext& context) {
  auto path = ensure_user_servers_file(context.data_dir());
  if (!path)
    return std::unexpected(path.error());
  return open_in_editor(context, *path);
}

std::expected<void, PlatformError> open_file_in_notepad(const PlatformContext& context,
                                                        const fs::path& path) {
  if (!is_launcher_text_file(context, path))
    return std::unexpected(
        PlatformError::of(ErrorKind::InvalidInput, "not a file of the launcher"));
  const auto there = target_info(path);
  if (!there || !*there) {
    if (auto made = create_folders(path.parent_path()); !made)
      return std::unexpected(made.error());
    if (auto touched = create_file_if_missing(path); !touched)
      return std::unexpected(touched.error());
  }
  return open_in_editor(context, path);
}

std::vector<InstalledItem> scan_workshop_items(const PlatformContext& context,
                                               const fs::path& library_dir,
                                               std::span<const std::string> ids) {
  return scan_workshop_items(context.workshop_scans(), library_dir, ids);
}

std::optional<WorkshopDetailsMap> fetch_workshop_details(const PlatformContext& context,
                                                         std::span<const std::string> ids) {
  return fetch_workshop_details(context.os(), ids);
}

std::expected<std::unique_ptr<WorkshopHelper>, PlatformError> start_workshop_helper(
    const PlatformContext& context, const fs::path& steam_dir, std::span<const std::string> ids) {
  return start_workshop_helper(context.os(), steam_dir, ids);
}

}  // namespace kovra::platform
