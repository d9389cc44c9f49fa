#pragma once

// The names an install gives its files beside the program (program_replace.cpp): the new version
// written first, and the old one kept aside until the new one has started.

#include <filesystem>
#include <string>
#include <string_view>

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

// "<what>: <file>: <the system's text>": a failure of the system on a file names the file or folder
// it refused (with the system's own separators), so that the player can tell which one stands in
// the way; "<what>: <the system's text>" when none is known.
[[nodiscard]] std::string file_failure_text(std::string_view what,
                                            const platform::PlatformError& error);

}  // namespace kovra::app
