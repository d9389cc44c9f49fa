#pragma once

// The staff list of the signed-in player: refreshed from the site when due, at once after a key
// change.

#include "runtime/community/account_port.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

namespace kovra::runtime {

// One pass; most passes find nothing due and send nothing.
[[nodiscard]] asio::awaitable<void> refresh_staff(AccountPort port);

// Runs one pass as a task of its own.
void spawn_staff_refresh(const AccountPort& port, const asio::any_io_executor& ex);

}  // namespace kovra::runtime
