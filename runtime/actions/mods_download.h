#pragma once

// The player's request to download the selected server's missing mods through Steam. It records the
// player's consent first, and makes sure that two requests never start side by side.

#include "runtime/actions/command_frame.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>

namespace kovra::runtime {

[[nodiscard]] asio::awaitable<ActionResult> download_mods(std::shared_ptr<Coordinator> coordinator);

}  // namespace kovra::runtime
