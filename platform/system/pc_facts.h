#pragma once

// The computer's facts the checkup, the diagnostics and the fixes read: the anti-cheat service,
// the firewall rules kept in the registry, the game's program paths. A fact that cannot be read is
// absent, never an error.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/snapshot/checkup.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

// Folder and name joined as Windows writes paths: one backslash between them.
[[nodiscard]] std::string join_windows_path(std::string_view folder, std::string_view name);

// %NAME% references replaced by the environment's values; unknown names and a lone '%' stay.
[[nodiscard]] std::string expand_env_refs(const OsServices& os, std::string_view text);

// The program a service's command line names: the quoted part, else up to the first ".exe".
[[nodiscard]] std::string service_program(std::string_view binary_path);

[[nodiscard]] std::optional<core::BattlEyeServiceState> battleye_service_state(
    const OsServices& os);

// The rule texts of the firewall's two registry keys, expanded; none when neither key opens.
[[nodiscard]] std::optional<std::vector<std::string>> firewall_rule_texts(const OsServices& os);

// The game's executable and its anti-cheat starter in the game folder, in that order.
[[nodiscard]] std::vector<std::string> game_program_paths(std::string_view game_dir);

}  // namespace kovra::platform
