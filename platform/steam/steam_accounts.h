#pragma once

// The Steam account signed in on this computer as Steam's own files show it: the login users of
// "config/loginusers.vdf" and the avatar picture Steam keeps for the chosen one.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/community/signin.h"
#include "core/snapshot/community.h"
#include "platform/os/os_services.h"
#include "platform/steam/vdf.h"

namespace kovra::platform {

inline constexpr std::uint64_t kAvatarReadLimit = 131073;

// The entries of the top-level "users" block whose keys are Steam ids.
[[nodiscard]] std::vector<core::LoginUser> read_login_users(const VdfValue& file);

// None when there is no account to show; the error text for an unreadable login-user file.
[[nodiscard]] std::expected<std::optional<core::SteamAccount>, std::string> list_steam_accounts(
    const OsServices& os, const std::filesystem::path& steam_dir);

}  // namespace kovra::platform
