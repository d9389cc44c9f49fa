#pragma once

// The running mods request and its per-item progress, as the coordinator state keeps them.

#include "core/snapshot/snapshot.h"
#include "platform/steam/workshop_helper.h"
#include "runtime/async/clock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

struct ModsRequestRun {
  std::string server_id;
  std::vector<core::ModKey> mods;
  std::shared_ptr<platform::WorkshopHelper> helper;  // the download child
  std::optional<core::ModsJobProblem> problem;       // recorded while it runs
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

}  // namespace kovra::runtime
