#pragma once

// The player's VPN-bypass switch. Switching on only records the choice; switching off first takes
// away the host routes held past the VPN toward the selected server and the relay, then records
// the choice and clears the status.

#include "core/snapshot/internal_states.h"
#include "runtime/actions/command_frame.h"
#include "runtime/launch/vpn_port.h"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>

namespace kovra::runtime {

// The text of a route removal's outcome that stops switching off; none when switching goes on.
// Nothing counts as done; a missing game cannot stop a route change, so it reads as a failure.
[[nodiscard]] std::optional<std::string> route_removal_failure(const core::AdminOutcome& outcome);

[[nodiscard]] asio::awaitable<ActionResult> set_vpn_bypass(VpnPort port, bool on);

}  // namespace kovra::runtime
