#pragma once

// The Steam watcher's round: the account Steam on this computer is signed in with, and the clock
// of the account confirmation and the staff refresh.

#include "runtime/community/account_port.h"

#include <asio/awaitable.hpp>

namespace kovra::runtime {

[[nodiscard]] asio::awaitable<void> steam_watch_once(AccountPort port);

}  // namespace kovra::runtime
