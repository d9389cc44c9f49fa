#pragma once

// The Steam watcher's round: the account Steam on this computer is signed in with, and the clock
// of the account confirmation and the staff refresh.

#include <asio/awaitable.hpp>

#include <memory>

namespace kovra::runtime {

class Coordinator;

[[nodiscard]] asio::awaitable<void> steam_watch_once(std::shared_ptr<Coordinator> coordinator);

}  // namespace kovra::runtime
