#pragma once

// The snapshot built from the coordinator state, key by key.

#include "core/snapshot/snapshot.h"
#include "runtime/coordinator/coordinator_config.h"

#include <optional>
#include <string>

namespace kovra::runtime {

struct CoordinatorState;

// The caller holds the state lock. `seq` is the state's.
[[nodiscard]] core::Snapshot build_snapshot(const CoordinatorState& state,
                                            const std::optional<std::string>& relay_address,
                                            Duration uptime);

}  // namespace kovra::runtime
