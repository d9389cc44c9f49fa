#pragma once

// The connection checkup as a command, and the fixes its findings offer. A fix holds the
// process-wide administrator flag from before it is applied until the checkup that follows it has
// ended, so no other elevated action changes the computer under it.

#include "core/snapshot/checkup.h"
#include "runtime/actions/command_frame.h"
#include "runtime/network/connection_port.h"

#include <asio/awaitable.hpp>

namespace kovra::runtime {

// The checkup's own answer: null, or ACTION_FAILED {CHECK_CONNECTION, "timed out"}.
[[nodiscard]] asio::awaitable<ActionResult> check_connection(ConnectionPort port);

// Applies `fix`, logs "fix <name>[ with administrator rights]: <outcome>" and, when the fix ran
// or had nothing to do, answers the checkup that follows. Refused as busy while another elevated
// action runs; a declined prompt answers null; a failed or unfinished fix answers ACTION_FAILED
// {FIX_AS_ADMIN, its text} without a failure line of its own.
[[nodiscard]] asio::awaitable<ActionResult> fix_as_admin(ConnectionPort port, core::Fix fix);

}  // namespace kovra::runtime
