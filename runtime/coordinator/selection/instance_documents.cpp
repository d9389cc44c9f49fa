/*
 * Works out which documents the weather and admission loops should read for the effective server.
 * The overloads taking the whole coordinator only pick out the parts of the state and pass them
 * on; the others build the target from those parts. An empty result means there is nothing to
 * read, and callers compare the result with the target a loop last worked on to see whether it is
 * out of date.
 */
#include "runtime/coordinator/selection/instance_documents.h"

#include "core/catalog/signed.h"
#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"

#include <fmt/format.h>

namespace kovra::runtime {

namespace {

// The selected server, while the data host's address is known.
const core::Server* instance_documents_server(const CoordinatorConfig& config,
                                              const ServerListState& server_list,
                                              const core::Settings& settings) {
  // Folding the missing base address into the null server lets both callers dereference
  // data_base_url after one null check.
  return config.data_base_url ? effective_server(server_list, settings) : nullptr;
}

}  // namespace

std::optional<ShowcaseTarget> showcase_url(const Coordinator& coordinator,
                                           const CoordinatorState& state) {
  return showcase_url(coordinator.config, server_list_area(state), settings_area(state));
}

std::optional<ShowcaseTarget> showcase_url(const CoordinatorConfig& config,
                                           const ServerListState& server_list,
                                           const core::Settings& settings) {
  const auto* server = instance_documents_server(config, server_list, settings);
  if (server == nullptr) {
    return std::nullopt;
  }
  const auto& base = *config.data_base_url;
  // The server's own key wins over the catalogue's: with K1 on the server and K2 in the catalogue
  // the target carries K1, without K1 it carries K2, and with neither there is no target. `key` is
  // a copy, so moving from it below leaves the server list intact.
  auto key = server->showcase_key ? server->showcase_key : server_list.catalog_showcase_key;
  if (!key) {
    return std::nullopt;
  }
  // One target carries both addresses, so a server id that yields no path for either document
  // gives no target at all.
  auto world = core::instance_document_path(server->id, "world.json");
  auto status = core::instance_document_path(server->id, "status.json");
  if (!world || !status) {
    return std::nullopt;
  }
  return ShowcaseTarget{.instance_id = server->id,
                        .showcase_key = std::move(*key),
                        .world_url = fmt::format("{}{}", base, *world),
                        .status_url = fmt::format("{}{}", base, *status)};
}

std::optional<AdmissionTarget> admission_url(const Coordinator& coordinator,
                                             const CoordinatorState& state) {
  return admission_url(coordinator.config, server_list_area(state), settings_area(state));
}

std::optional<AdmissionTarget> admission_url(const CoordinatorConfig& config,
                                             const ServerListState& server_list,
                                             const core::Settings& settings) {
  const auto* server = instance_documents_server(config, server_list, settings);
  if (server == nullptr) {
    return std::nullopt;
  }
  // Unlike the showcase target, this one needs no key, so a server without any can still have its
  // admission document read.
  auto path = core::instance_document_path(server->id, "admission.json");
  if (!path) {
    return std::nullopt;
  }
  return AdmissionTarget{.instance_id = server->id,
                         .admission_url = fmt::format("{}{}", *config.data_base_url, *path)};
}

}  // namespace kovra::runtime
