#pragma once

// The mods' area of the coordinator state.

#include "core/snapshot/mods.h"
#include "core/steam/steam_restart.h"
#include "platform/steam/workshop_helper.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/state/status_records.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kovra::runtime {

struct ModsRequestRun {
  std::string server_id;
  std::vector<core::ModKey> mods;
  std::shared_ptr<platform::WorkshopHelper> helper;  // the download child
  std::optional<core::ModsJobProblem> problem{};     // recorded while it runs
  async::Clock::time_point progress_at{};            // the last message that counted as progress
  std::uint64_t seq = 0;                             // ties the request to its watcher
  bool done = false;                                 // the child reported "done"
};

struct ModProgress {
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  std::uint32_t state_bits = 0;  // Steam's item state
  bool failed = false;
  bool operator==(const ModProgress&) const = default;
};

// The selected server's mods: the request to Steam, its progress, and the last mod-files check.
struct ModsState {
  std::optional<ModsRequestRun> mods_request;
  std::uint64_t mods_request_seq = 0;  // of the last request started
  std::optional<std::string> mods_server_id;
  std::map<std::string, ModProgress> mods_progress;
  std::optional<core::ModsJobProblem> mods_problem;
  core::ModsRequest mods_backoff;
  std::uint32_t mods_tasks_running = 0;
  std::optional<ModFilesCheck> mod_files_check;
};

}  // namespace kovra::runtime
