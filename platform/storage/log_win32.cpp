#include <windows.h>

#include "platform/storage/files.h"
#include "platform/storage/files_win32.h"
#include "platform/storage/log.h"

namespace kovra::platform {

namespace fs = std::filesystem;

std::expected<void, PlatformError> append_to_log_file(const fs::path& log_path,
                                                      std::string_view bytes) {
  // Appending only: every write lands at the end, whoever else writes the file. The name itself is
  // opened, never what a link (a reparse point) under it leads to, and a link is refused.
  Handle file = win32::open_file(log_path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (!file.valid())
    return std::unexpected(win32::error_of(::GetLastError(), "open", log_path));
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!::GetFileInformationByHandle(file.get(), &opened))
    return std::unexpected(win32::error_of(::GetLastError(), "open", log_path));
  if ((opened.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return std::unexpected(log_is_link(log_path));
  return write_all(win32::native_of(file), bytes);
}

}  // namespace kovra::platform
