#pragma once

// The release that an install of the launcher's own update put in the program's place, beside the
// version that installed it. A package built with the old version's number still reports that
// number once it runs: the manifest's release would then look newer at every check, and with
// automatic updates on it would be installed again and again.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/error.h"

namespace kovra::core {

struct InstalledRelease {
  std::string version;   // the release installed
  std::string replaced;  // the running version that installed it
  // The program file the install replaced, its full path (UTF-8): launchers in other folders may
  // share the data folder, each at its own version. None in a record of a launcher from before
  // records named it.
  std::optional<std::string> program;
  bool operator==(const InstalledRelease&) const = default;
};

[[nodiscard]] std::expected<InstalledRelease, json::Error> installed_release_from_bytes(
    std::string_view bytes);
// The stored file's bytes: the indented form and one line feed.
[[nodiscard]] std::string installed_release_file(const InstalledRelease& installed);

// Whether the offered release is one an install already put in place without the running version
// changing: the same release, and the version that installed it is still the one running.
[[nodiscard]] bool installed_to_no_effect(const InstalledRelease& installed,
                                          std::string_view offered, std::string_view running);

}  // namespace kovra::core
