#pragma once

// Turns the scan of one mod's content folder into the faults the screen lists. Whether a ".pbo"
// file is damaged is decided while scanning (its trailing SHA-1 does not match); this only reports.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/snapshot/mods.h"

namespace kovra::core {

// What the platform's scan found in a mod's content folder.
struct ModFilesScan {
  std::optional<std::uint64_t>
      manifest_size;                 // the item's size as Steam's Workshop manifest records it
  std::vector<std::string> damaged;  // lower-cased ".pbo" names, sorted by byte value
  std::optional<std::vector<std::string>>
      files;                     // lower-cased names in "addons"; none without the folder
  std::uint64_t total_size = 0;  // bytes of the regular files below the content folder
  bool present = false;          // the content folder exists
  bool unreadable = false;       // something could not be read, or the walk was cut short
  bool operator==(const ModFilesScan&) const = default;
};

[[nodiscard]] std::vector<ModFault> check_mod_folder(const ModFilesScan& scan);

}  // namespace kovra::core
