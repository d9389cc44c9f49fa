#pragma once

// The names an install gives its files beside the program (program_replace.cpp): the new version
// written first, and the old one kept aside until the new one has started.

#include <filesystem>
#include <string>

#include "platform/base/error.h"

namespace kovra::app {

struct ProgramFiles {
  std::filesystem::path fresh;  // ".kovra.new-<random>"
  std::filesystem::path kept;   // ".kovra.old-<random>"
};

// Both names carry one random suffix, so installs never meet another's files.
[[nodiscard]] ProgramFiles program_files_beside(const std::filesystem::path& program);

// How a failure of the system reads in an install's texts: the C library's text here, the
// system's text with its code on Windows.
[[nodiscard]] std::string system_failure_text(const platform::PlatformError& error);

}  // namespace kovra::app
