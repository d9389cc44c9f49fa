#pragma once

// The state of one of the selected server's mods, from what is known of it: the installed copy,
// the version the server's passport names and the version the Steam Workshop offers.

#include <cstdint>
#include <optional>
#include <string>

#include "core/snapshot/readiness.h"

namespace kovra::core {

struct ModStateInputs {
  // The installed item as Steam's Workshop manifest and folders show it.
  bool installed = false;
  bool downloading = false;
  std::optional<std::string> manifest;         // installed version (M)
  std::optional<std::string> latest_manifest;  // the latest version Steam recorded for the item
  // The version the server's accepted passport names for this mod (S).
  std::optional<std::string> passport_manifest;
  // The Workshop's details; both absent when the Workshop gave none.
  std::optional<std::string> workshop_manifest;   // hcontent_file (W)
  std::optional<std::uint64_t> workshop_updated;  // time_updated, Unix seconds
  std::uint64_t now = 0;                          // Unix seconds
  std::uint64_t grace_secs = 0;                   // the server's update grace window
};

[[nodiscard]] ModState mod_state(const ModStateInputs& in);

}  // namespace kovra::core
