#pragma once

// The computer's facts the checkup, the diagnostics and the fixes read: the anti-cheat service,
// the firewall rules kept in the registry, the game's program paths. A fact that cannot be read is
// absent, never an error.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diagnostics/defender.h"
#include "core/network/probes.h"
#include "core/snapshot/checkup.h"
#include "core/snapshot/internal_states.h"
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

[[nodiscard]] std::optional<bool> page_file_state(const OsServices& os);
[[nodiscard]] std::optional<std::string> documents_folder(const OsServices& os);
[[nodiscard]] std::vector<std::string> onedrive_folders(const OsServices& os);
[[nodiscard]] std::optional<bool> read_proxy_settings(const OsServices& os);

// The names of the plain files (links followed) in the folder, in listing order; none when the
// folder cannot be listed.
[[nodiscard]] std::optional<std::vector<std::string>> plain_file_names(
    const std::filesystem::path& folder);
[[nodiscard]] std::vector<std::string> foreign_dll_names(const std::vector<std::string>& names);
// The file names of threats under one of the folders whose files are gone; sorted, once each.
[[nodiscard]] std::vector<std::string> removed_threat_files(
    const std::vector<core::DefenderEvent>& events, const std::vector<std::string>& folders);
// The file names of blocked programs that are one of the given programs; sorted, once each.
[[nodiscard]] std::vector<std::string> blocked_program_names(
    const std::vector<core::DefenderEvent>& events, const std::vector<std::string>& programs);

// The labelled lines of the Windows facts for the diagnostics: "windows", "graphics",
// "page file", "documents".
[[nodiscard]] std::vector<std::pair<std::string, std::string>> windows_version_text(
    const OsServices& os);

[[nodiscard]] core::PcFacts collect_pc_facts(const OsServices& os,
                                             const std::optional<core::GameInstall>& install,
                                             bool battleye_failed);

}  // namespace kovra::platform
