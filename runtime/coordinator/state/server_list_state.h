#pragma once

// The server-list area of the coordinator state.

#include "core/records/settings.h"
#include "core/records/state_files.h"
#include "core/records/user_config.h"
#include "core/snapshot/entries.h"
#include "core/snapshot/errors.h"
#include "runtime/coordinator/state/status_records.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

// The server list in use, the catalog it came from, and what the loops keep per listed server.
// Loading the list raises server_list_generation when the list or its problem changes.
struct ServerListState {
  std::vector<core::Server> servers;
  std::optional<std::string> servers_file_profile_name;
  std::optional<core::ConfigError> config_error;
  std::optional<core::DocumentError> catalog_problem;
  bool catalog_outdated = false;
  bool catalog_newer_format = false;
  std::optional<std::string> catalog_showcase_key;
  std::optional<std::string> min_launcher_version;
  std::uint64_t server_list_generation = 0;
  core::Revisions revisions;
  std::optional<std::string> revisions_unavailable;
  bool catalog_fetch_enabled = false;
  std::map<std::string, std::optional<core::A2sInfo>> live_servers;
  std::map<std::string, PassportStatusEntry> passport_statuses;
};

// The entry whose id the settings choose, else the first entry, else none.
[[nodiscard]] const core::Server* effective_server(const ServerListState& server_list,
                                                   const core::Settings& settings);

}  // namespace kovra::runtime
