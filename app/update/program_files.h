#pragma once

// The names an install gives its files beside the program (launcher_updater_linux.cpp and
// launcher_updater_win32.cpp): the new version written first, and the old one kept aside until
// the new one has started.

#include <filesystem>

namespace kovra::app {

struct ProgramFiles {
  std::filesystem::path fresh;  // ".kovra.new-<random>"
  std::filesystem::path kept;   // ".kovra.old-<random>"
};

// Both names carry one random suffix, so installs never meet another's files.
[[nodiscard]] ProgramFiles program_files_beside(const std::filesystem::path& program);

}  // namespace kovra::app
