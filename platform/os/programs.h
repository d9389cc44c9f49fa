#pragma once

// Starting other programs: detached starts (Steam, the game, the address handler, the text
// editor), hidden tool runs whose output is read, and the opening of web and app links. Every tool
// is started by its absolute path in the system's own folder, never by a bare name that the
// current folder could answer.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

// The schemes of the launcher's own app links (Steam's and the community chat's); no other scheme
// is ever handed to the system, whatever handlers it has registered.
inline constexpr std::string_view kSteamLinkScheme = "steam";
inline constexpr std::string_view kChatLinkScheme = "discord";

[[nodiscard]] std::expected<void, PlatformError> spawn_detached(const OsServices& os,
                                                                const Command& command);

// The running program's file as it lies in its folder, read now: the file an update replaces and
// the one a start after the update runs. For a start of this very code, see
// Programs::this_code_path.
[[nodiscard]] std::expected<std::filesystem::path, PlatformError> running_program_file();

// "DayZ_BE.exe" in the game folder, started there, with the game's arguments and, for a non-empty
// list of mod folders, one more argument "-mod=" with the folders joined by ";".
[[nodiscard]] Command game_launch_command(const std::filesystem::path& game_dir,
                                          std::span<const std::string> arguments,
                                          std::span<const std::filesystem::path> mod_dirs);

// An address the launcher may hand to the system: "https://", a host of dot-separated labels of
// a-z, 0-9 and "-", and at most 2048 bytes of printable ASCII without blanks, double quotes, "#"
// or backslashes, so that it can never be read as more than one argument or another scheme.
[[nodiscard]] bool is_openable_https_address(std::string_view address);

// How long opening an address waits for the system's handler to say whether it opened it: well
// inside the 20 s of a side effect, and long enough for a handler that starts slowly on a busy
// machine to say no.
inline constexpr std::chrono::milliseconds kHandlerAnswerWait{10'000};

// Opens an https address with the system's handler, or fails with "not an https address", or with
// the handler's own answer when it opened nothing; a handler that has not answered within `wait`
// counts as having opened it (Programs::open_with).
[[nodiscard]] std::expected<void, PlatformError> open_https_url(
    const OsServices& os, std::string_view address,
    std::chrono::milliseconds wait = kHandlerAnswerWait);

// Opens the app link when its scheme is one of the launcher's own and the system has a handler for
// it; otherwise opens the https fallback.
[[nodiscard]] std::expected<void, PlatformError> open_link(const OsServices& os,
                                                           std::string_view app_link,
                                                           std::string_view fallback);

// Runs a system tool hidden and waits: its standard output when it ran and ended with exit code
// 0, else none.
[[nodiscard]] std::optional<std::string> run_system_tool(const OsServices& os,
                                                         std::string_view tool,
                                                         std::vector<std::string> args);

}  // namespace kovra::platform
