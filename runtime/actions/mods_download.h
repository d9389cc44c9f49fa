#pragma once

// The player's request to download the selected server's missing mods through Steam. It records the
// player's consent first, and makes sure that two requests never start side by side.

#include "runtime/actions/command_frame.h"
#include "runtime/steam/steam_port.h"

#include <asio/awaitable.hpp>

namespace kovra::runtime {

[[nodiscard]] asio::awaitable<ActionResult> download_mods(SteamPort port);

}  // namespace kovra::runtime
