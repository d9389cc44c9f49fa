#pragma once

// A look at one mod's files in the game's Steam library, and the repair that makes Steam forget the
// mod and fetch it again. The check's record lives in the coordinator state (mod_files_check): the
// check creates it, the repair moves it.

#include "core/steam/mod_files.h"
#include "runtime/actions/command_frame.h"
#include "runtime/coordinator/state/mods_state.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace kovra::runtime {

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
