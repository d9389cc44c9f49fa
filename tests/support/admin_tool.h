#pragma once

// The stand-in for a system tool run as administrator (tests/programs/admin_tool.cpp), for the
// Windows test files of the platform's test program.

#include <windows.h>

#include <filesystem>
#include <string_view>

#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace kovra::test {

// Copies the stand-in to `program` and writes its orders into its working folder `folder`.
inline void install_admin_tool(const std::filesystem::path& program,
                               const std::filesystem::path& folder, std::string_view orders) {
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(KOVRA_ADMIN_TOOL, program,
                             std::filesystem::copy_options::overwrite_existing);
  write_file(folder / "orders.txt", orders);
}

// Whether an elevated start runs without a prompt that would wait for a person: under Wine, or in
// a test program that runs as administrator already.
[[nodiscard]] inline bool elevation_needs_no_prompt() {
  if (running_under_wine())
    return true;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == FALSE)
    return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool elevated =
      ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != FALSE &&
      elevation.TokenIsElevated != 0;
  ::CloseHandle(token);
  return elevated;
}

}  // namespace kovra::test
