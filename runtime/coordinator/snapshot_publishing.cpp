#include "runtime/coordinator/snapshot_publishing.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/snapshot_building.h"

namespace kovra::runtime {

void publish_snapshot(Coordinator& coordinator) {
  coordinator.with_state([&](CoordinatorState& state) {
    auto fresh = build_snapshot(state, coordinator.config.relay_address, coordinator.uptime());
    if (!core::should_publish(coordinator.snapshot_channel.borrow(), fresh.body)) {
      return;
    }
    ++state.seq;
    fresh.seq = state.seq;
    coordinator.snapshot_channel.send(std::move(fresh));
  });
}

core::Snapshot current_snapshot(const Coordinator& coordinator) {
  return coordinator.snapshot_channel.borrow();
}

void set_window_focus(Coordinator& coordinator, bool focused) {
  coordinator.with_state([&](CoordinatorState& state) { state.window_focused = focused; });
}

}  // namespace kovra::runtime
