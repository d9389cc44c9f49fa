#pragma once

// Hands every new snapshot to the window: lets it follow the game, brings it back after a sign-in,
// and emits the "snapshot" event.

#include "core/snapshot/snapshot.h"
#include "runtime/async/watch.h"
#include "runtime/coordinator/publishing/window_port.h"

#include <asio/awaitable.hpp>

#include <memory>

namespace kovra::runtime {

// Runs until the channel's sender is gone.
asio::awaitable<void> forward_snapshots(std::shared_ptr<WindowPort> window,
                                        async::WatchReceiver<core::Snapshot> receiver);

}  // namespace kovra::runtime
