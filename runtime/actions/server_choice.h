#pragma once

// The player's choice of server: stored in the settings, the previous choice's state dropped, a
// mods request of another server ended, and the readiness loop woken for the new one.

#include "runtime/actions/command_frame.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <string>

namespace kovra::runtime {

// `id` must name a listed server exactly (bytes, case and all); otherwise SERVER_NOT_FOUND, not
// logged. Choosing the server already chosen still saves and resets.
[[nodiscard]] asio::awaitable<ActionResult> select_server(std::shared_ptr<Coordinator> coordinator,
                                                          std::string id);

}  // namespace kovra::runtime
