#pragma once

// The player's request to download the selected server's missing mods through Steam. It records the
// player's consent first, and makes sure that two requests never start side by side.

#include "core/steam/steam_restart.h"
#include "runtime/actions/command_frame.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>

namespace kovra::runtime {

struct ModsToFetch {
  std::string server_id;
  core::ModKeyList mods;  // sorted
  bool operator==(const ModsToFetch&) const = default;
};

// Whether the mods may be asked for now, in this order: not supported here ("not available
// here"), the game running or a launch pending (RUNNING), nothing missing for the selected server
// ("nothing to download"). The ACTION_FAILED cases are built without their line: the caller logs
// them with log_refusal once the state lock is released.
[[nodiscard]] std::expected<ModsToFetch, core::Problem> check_mods_download(
    const CoordinatorState& state);

// Whether a launch waits to be settled.
[[nodiscard]] bool launch_pending(const CoordinatorState& state);

[[nodiscard]] asio::awaitable<ActionResult> download_mods(std::shared_ptr<Coordinator> coordinator);

}  // namespace kovra::runtime
