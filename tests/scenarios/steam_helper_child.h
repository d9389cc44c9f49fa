#pragma once

// The scenario program started again as the launcher's download helper (the launcher starts its
// own file with "--workshop-helper"): the real helper run over a stand-in of Steam's client
// library, with Steam's download work done between its passes into the fixture's Workshop folder.

#include <optional>
#include <string_view>

namespace kovra::test::scenario {

// The content version the helper's downloads leave in the Workshop manifest.
inline constexpr std::string_view kDownloadedManifest = "5550001";

// The helper's exit code when the arguments ask for the helper; none otherwise.
[[nodiscard]] std::optional<int> run_as_steam_helper(int argc, char** argv);

}  // namespace kovra::test::scenario
