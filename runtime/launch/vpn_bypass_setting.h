#pragma once

// The player's VPN-bypass switch. Switching on only records the choice; switching off first takes
// away the host routes held past the VPN toward the selected server and the relay, then records
// the choice and clears the status.

#include "runtime/actions/command_frame.h"
#include "runtime/coordinator/coordinator.h"

#include <asio/awaitable.hpp>

#include <memory>

namespace kovra::runtime {

[[nodiscard]] asio::awaitable<ActionResult> set_vpn_bypass(std::shared_ptr<Coordinator> coordinator,
                                                           bool on);

}  // namespace kovra::runtime
