/*
 * Waits for the channel to change, hands its current snapshot to the window, and ends when
 * changed() answers false.
 */
#include "runtime/coordinator/snapshot_forwarder.h"

namespace kovra::runtime {

asio::awaitable<void> forward_snapshots(std::shared_ptr<WindowPort> window,
                                        async::WatchReceiver<core::Snapshot> receiver) {
  for (;;) {
    const bool changed = co_await receiver.changed();
    if (!changed) {
      co_return;
    }
    window->emit_snapshot(receiver.get());
  }
}

}  // namespace kovra::runtime
