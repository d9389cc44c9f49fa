#pragma once

// The addresses of the selected server's instance documents ("world.json", "status.json",
// "admission.json") and the targets the weather and admission loops last worked on.

#include "runtime/coordinator/state/instance_docs_state.h"

#include <optional>
#include <string>

namespace kovra::core {
struct Settings;
}  // namespace kovra::core

namespace kovra::runtime {

class Coordinator;
struct CoordinatorConfig;
struct CoordinatorState;
struct ServerListState;

// The caller holds the state lock.
[[nodiscard]] std::optional<ShowcaseTarget> showcase_url(const Coordinator& coordinator,
                                                         const CoordinatorState& state);
[[nodiscard]] std::optional<AdmissionTarget> admission_url(const Coordinator& coordinator,
                                                           const CoordinatorState& state);
// The same from the parts of the state they read.
[[nodiscard]] std::optional<ShowcaseTarget> showcase_url(const CoordinatorConfig& config,
                                                         const ServerListState& server_list,
                                                         const core::Settings& settings);
[[nodiscard]] std::optional<AdmissionTarget> admission_url(const CoordinatorConfig& config,
                                                           const ServerListState& server_list,
                                                           const core::Settings& settings);

}  // namespace kovra::runtime
