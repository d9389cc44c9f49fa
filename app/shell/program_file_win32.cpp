#include "app/shell/launcher_start.h"

#include <windows.h>

#include <string>

namespace kovra::app {

std::filesystem::path launcher_program_file() {
  // Without its own path the launcher still runs; an install then fails with the system's text.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return {};
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    if (path.size() >= 32768)
      return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace kovra::app
