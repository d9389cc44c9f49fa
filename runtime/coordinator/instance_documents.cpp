/*
 * Works out where on the data host the documents of the effective server lie, and wakes the
 * weather or admission loop when that place is no longer the one kept in the state. The address
 * functions only compute a target, and give none when a part of it is missing; the check functions
 * compare that target with the stored one and signal on a difference.
 */
#include "runtime/coordinator/instance_documents.h"

#include "core/catalog/signed.h"
#include "runtime/coordinator/coordinator.h"

#include <fmt/format.h>

namespace kovra::runtime {

std::optional<ShowcaseTarget> showcase_url(const Coordinator& coordinator,
                                           const CoordinatorState& state) {
  const auto& base = coordinator.config.data_base_url;
  const auto* server = effective_server(state);
  if (!base || server == nullptr) {
    return std::nullopt;
  }
  // The server's own key wins; the catalog's key is the fallback for entries without one.
  auto key = server->showcase_key ? server->showcase_key : state.server_list.catalog_showcase_key;
  if (!key) {
    return std::nullopt;
  }
  auto world = core::instance_document_path(server->id, "world.json");
  // Both paths are needed: a target is given whole or not at all.
  auto status = core::instance_document_path(server->id, "status.json");
  if (!world || !status) {
    return std::nullopt;
  }
  return ShowcaseTarget{.instance_id = server->id,
                        .showcase_key = std::move(*key),
                        .world_url = fmt::format("{}{}", *base, *world),
                        .status_url = fmt::format("{}{}", *base, *status)};
}

std::optional<AdmissionTarget> admission_url(const Coordinator& coordinator,
                                             const CoordinatorState& state) {
  const auto& base = coordinator.config.data_base_url;
  const auto* server = effective_server(state);
  if (!base || server == nullptr) {
    return std::nullopt;
  }
  auto path = core::instance_document_path(server->id, "admission.json");
  if (!path) {
    return std::nullopt;
  }
  return AdmissionTarget{.instance_id = server->id,
                         .admission_url = fmt::format("{}{}", *base, *path)};
}

void check_weather_target(Coordinator& coordinator, const CoordinatorState& state) {
  if (resting(state)) {
    return;
  }
  // Both sides are optional, so a target that appears or vanishes wakes the loop just as a changed
  // address or key does.
  if (showcase_url(coordinator, state) != state.instance_docs.weather_target) {
    coordinator.wake_weather.signal();
  }
}

void check_admission_target(Coordinator& coordinator, const CoordinatorState& state) {
  if (resting(state)) {
    return;
  }
  if (admission_url(coordinator, state) != state.instance_docs.admission_target) {
    coordinator.wake_admission.signal();
  }
}

}  // namespace kovra::runtime
