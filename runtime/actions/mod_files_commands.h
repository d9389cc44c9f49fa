#pragma once

// A look at one mod's files in the game's Steam library, and the repair that makes Steam forget the
// mod and fetch it again. The check's record lives in the coordinator state (mod_files_check): the
// check creates it, the repair moves it.

#include "core/snapshot/checkup.h"
#include "core/snapshot/readiness.h"
#include "core/steam/mod_files.h"
#include "runtime/actions/command_frame.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

// A mod of the selected server (the listed server of `server_id`, else the first listed one) as
// the readiness record shows it.
struct SelectedMod {
  std::string server_id;
  core::ModState state = core::ModState::Unknown;
  std::optional<std::string> local;
};

// ACTION_FAILED on behalf of `action`, without its line: "no server selected" for an empty list,
// "not a mod of the selected server" unless the readiness record of that server lists the mod.
[[nodiscard]] std::expected<SelectedMod, core::Problem> selected_server_mod(
    const CoordinatorState& state, std::string_view mod_id, core::Action action);

// The finished check of exactly this server, mod and installed version, if that is the record.
[[nodiscard]] ModFilesCheck* find_checked_mod_entry(std::optional<ModFilesCheck>& check,
                                                    std::string_view server_id,
                                                    std::string_view mod_id,
                                                    const std::optional<std::string>& local);

// Whether the last finished checkup of this server found the mod damaged.
[[nodiscard]] bool last_check_has_mod(const std::optional<core::Checkup>& checkup,
                                      std::string_view server_id, std::string_view mod_id);

// "mod {id} files: {faults} ({n} bytes on disk, Steam recorded {Some(n)|None})".
[[nodiscard]] std::string mod_files_line(std::string_view mod_id, const ModFilesCheck& check,
                                         const core::ModFilesScan& scan);

// Null also while a check or a repair is under way (nothing happens then).
[[nodiscard]] asio::awaitable<ActionResult> check_mod_files(
    std::shared_ptr<Coordinator> coordinator, std::string mod_id);

inline constexpr std::string_view kSteamNotClosedText = "Steam did not close in time";

// Closes Steam, removes the mod's Workshop item and starts Steam again, under the process lock and
// the Steam start lock. Only a mod whose files were looked at (a finished check of its installed
// version, or the last checkup) is accepted.
[[nodiscard]] asio::awaitable<ActionResult> redownload_mod(std::shared_ptr<Coordinator> coordinator,
                                                           std::string mod_id);

}  // namespace kovra::runtime
