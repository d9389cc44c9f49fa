#pragma once

// The commands that act on the Steam client: start it, restart it, keep it running when the
// launcher warns of a restart for mod updates, and hand it one of its steam:// pages.

#include "runtime/actions/command_frame.h"
#include "runtime/steam/steam_port.h"

#include <asio/awaitable.hpp>

#include <string>
#include <string_view>

namespace kovra::runtime {

// Starts "steam.exe" whether or not Steam runs. The Steam phase is marked as started by the
// launcher after every start attempt; a good start logs and wakes the readiness loop.
[[nodiscard]] asio::awaitable<ActionResult> start_steam(SteamPort port);
// The whole restart under the process lock.
[[nodiscard]] asio::awaitable<ActionResult> restart_steam(SteamPort port);
// Takes a shown or running restart warning away; always answers null.
[[nodiscard]] asio::awaitable<ActionResult> decline_steam_restart(SteamPort port);

// 1 to 20 ASCII digits, leading zeros allowed.
[[nodiscard]] bool is_workshop_id(std::string_view text);

// BAD_WORKSHOP_ID, before any lock, unless `mod_id` is a Workshop id.
[[nodiscard]] asio::awaitable<ActionResult> open_workshop(SteamPort port, std::string mod_id);
[[nodiscard]] asio::awaitable<ActionResult> validate_game(SteamPort port);
[[nodiscard]] asio::awaitable<ActionResult> open_downloads(SteamPort port);

}  // namespace kovra::runtime
