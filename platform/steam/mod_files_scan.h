#pragma once

// Reads a Workshop mod's folder: checks the SHA-1 trailer of its ".pbo" files and collects what the
// mod folder check needs.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/steam/mod_files.h"

namespace kovra::platform {

using SteadyDeadline = std::chrono::steady_clock::time_point;

enum class PboHashResult : std::uint8_t {
  Intact,      // the trailer's digest matches
  Mismatch,    // the trailer is there and the digest differs
  NoHash,      // shorter than the trailer, or the trailer does not begin with a zero byte
  Unreadable,  // the file could not be opened, measured, read or positioned
  TimedOut,    // the deadline passed
};

// Checks one ".pbo" file: its last 21 bytes are a zero byte and the SHA-1 of everything before.
// Reads in 1 MiB pieces and looks at the deadline before each.
[[nodiscard]] PboHashResult hash_mod_file(const std::filesystem::path& path,
                                          std::optional<SteadyDeadline> deadline);

// The lower-cased names of the damaged ".pbo" files of the mod, sorted by byte value; none when
// the mod could not be probed or the deadline passed.
[[nodiscard]] std::optional<std::vector<std::string>> probe_mod_files(
    const std::filesystem::path& steam_dir, std::string_view id, SteadyDeadline deadline);

// How far the size walk goes below the content folder before it marks the scan cut short.
struct ModWalkLimits {
  std::size_t entries = 200000;
  std::size_t depth = 32;
};

[[nodiscard]] core::ModFilesScan scan_mod_files(const std::filesystem::path& steam_dir,
                                                std::string_view id, ModWalkLimits limits = {});

}  // namespace kovra::platform
