#pragma once

// A player's Steam folder on disk for the whole-launcher runs: Steam's program and client library,
// the game installed and up to date, and an empty Workshop.

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string_view>

namespace kovra::test::scenario {

// Writes the folder at `relative` below `dir` and gives its path.
[[nodiscard]] std::filesystem::path write_steam_folder(const TempDir& dir,
                                                       std::string_view relative = "steam");

}  // namespace kovra::test::scenario
