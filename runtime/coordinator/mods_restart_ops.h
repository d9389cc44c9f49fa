#pragma once

// The running mods request and its per-item progress, as the coordinator state keeps them.

#include "core/snapshot/internal_states.h"
#include "core/snapshot/snapshot.h"
#include "platform/steam/workshop_helper.h"
#include "runtime/async/clock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::runtime {

class Coordinator;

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

// Whether the download helper may start for `mods` of `server_id`: the game install to hand it, or
// none (the back-off record then leaves the request, or, with `check_running`, joins the running
// request that already asks for every needed mod). Takes the state lock; the caller holds the mods
// lock.
[[nodiscard]] std::optional<core::GameInstall> build_mods_request(
    Coordinator& coordinator, std::string_view server_id, const std::vector<core::ModKey>& mods,
    bool automatic, bool check_running);

}  // namespace kovra::runtime
