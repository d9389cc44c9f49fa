#include <windows.h>

#include <string>

#include "platform/base/error_win32.h"
#include "platform/os/programs.h"

namespace kovra::platform {

std::expected<std::filesystem::path, PlatformError> running_program_file() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return std::unexpected(last_win32_error("GetModuleFileNameW"));
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    if (path.size() >= 32768)
      return std::unexpected(win32_error(ERROR_INSUFFICIENT_BUFFER, "GetModuleFileNameW"));
    path.resize(path.size() * 2);
  }
}

}  // namespace kovra::platform
