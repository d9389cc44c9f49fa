#pragma once

// A look at one mod's files in the game's Steam library, and the repair that makes Steam forget the
// mod and fetch it again. The check's record lives in the coordinator state (mod_files_check): the
// check creates it, the repair moves it.

#include "core/steam/mod_files.h"
#include "runtime/actions/command_frame.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/steam/steam_port.h"

#include <asio/awaitable.hpp>

#include <string>
#include <string_view>

namespace kovra::runtime {

struct ModFilesCheck;

// The Steam tasks' areas, and the last connection checkup, whose findings of damaged mods also let
// a mod be fetched again.
struct ModFilesAreas : SteamAreas {
  const NetworkState& network;

  static ModFilesAreas of(CoordinatorState& s) { return {SteamAreas::of(s), network_area(s)}; }
};

class ModFilesPort : public WorkerPort<ModFilesAreas> {
 public:
  using WorkerPort::WorkerPort;

  [[nodiscard]] SteamPort steam() const { return shared(); }
};

// "mod {id} files: {faults} ({n} bytes on disk, Steam recorded {Some(n)|None})".
[[nodiscard]] std::string mod_files_line(std::string_view mod_id, const ModFilesCheck& check,
                                         const core::ModFilesScan& scan);

// Null also while a check or a repair is under way (nothing happens then).
[[nodiscard]] asio::awaitable<ActionResult> check_mod_files(ModFilesPort port, std::string mod_id);

inline constexpr std::string_view kSteamNotClosedText = "Steam did not close in time";

// Closes Steam, removes the mod's Workshop item and starts Steam again, under the process lock and
// the Steam start lock. Only a mod whose files were looked at (a finished check of its installed
// version, or the last checkup) is accepted.
[[nodiscard]] asio::awaitable<ActionResult> redownload_mod(ModFilesPort port, std::string mod_id);

}  // namespace kovra::runtime
