#pragma once

// The running mods request and its per-item progress, as the coordinator state keeps them.

#include "core/snapshot/snapshot.h"
#include "platform/steam/workshop_helper.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kovra::runtime {

struct ModsRequestRun {
  std::string server_id;
  std::vector<core::ModKey> mods;
  std::shared_ptr<platform::WorkshopHelper> helper;  // the download child
};

struct ModProgress {
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  std::uint32_t state_bits = 0;  // Steam's item state
  bool failed = false;
  bool operator==(const ModProgress&) const = default;
};

}  // namespace kovra::runtime
