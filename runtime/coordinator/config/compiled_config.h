#pragma once

// The values compiled into this build: the launcher's version, the built-in server list, the keys
// that signed documents must carry and the deployment's addresses. The window program builds its
// CoordinatorConfig from these alone.

#include "runtime/coordinator/config/coordinator_config.h"

namespace kovra::runtime {

[[nodiscard]] const CompiledValues& compiled_values();

// build_coordinator_config of the compiled values.
[[nodiscard]] CoordinatorConfig compiled_coordinator_config(
    const UpdaterFactory& make_updater = {});

}  // namespace kovra::runtime
