#pragma once

// The stand-in for a system tool run as administrator (tests/programs/admin_tool.cpp), for the
// Windows test files of the platform's test program.

#include <filesystem>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace kovra::test {

// Copies the stand-in to `program` and writes its orders into its working folder `folder`.
inline void install_admin_tool(const std::filesystem::path& program,
                               const std::filesystem::path& folder, std::string_view orders) {
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(KOVRA_ADMIN_TOOL, program,
                             std::filesystem::copy_options::overwrite_existing);
  write_file(folder / "orders.txt", orders);
}

}  // namespace kovra::test
