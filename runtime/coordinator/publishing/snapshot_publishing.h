#pragma once

// Publishing the snapshot after every change of the state, the last published value, and the main
// window's focus.

#include "core/catalog/instance_documents.h"
#include "core/community/staff.h"
#include "core/snapshot/snapshot.h"
#include "runtime/async/clock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

class Coordinator;
struct CoordinatorState;

// Builds the snapshot from the state and sends it when it differs from the last one sent. Takes the
// state lock; never waits.
void publish_snapshot(Coordinator& coordinator);

// The last published snapshot.
[[nodiscard]] core::Snapshot current_snapshot(const Coordinator& coordinator);

void set_window_focus(Coordinator& coordinator, bool focused);

// The news and weather rounds let pass while the game ran in the background run now: clears their
// held flags and wakes the loops that had one. The caller holds the state lock.
void release_held_rounds(Coordinator& coordinator, CoordinatorState& state);

}  // namespace kovra::runtime
