#include <windows.h>

#include <algorithm>

#include "platform/storage/files.h"
#include "platform/storage/files_win32.h"
#include "platform/storage/log.h"

namespace kovra::platform {

namespace fs = std::filesystem;

std::expected<void, PlatformError> append_log_line(const fs::path& log_path, std::string_view line,
                                                   std::uint64_t limit) {
  if (auto made = create_folders(log_path.parent_path()); !made)
    return made;

  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (::GetFileAttributesExW(win32::long_form(log_path).c_str(), GetFileExInfoStandard, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      ((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow) >= limit) {
    if (auto moved = rename_file(log_path, rotated_log_path(log_path)); !moved)
      return moved;
  }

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
  return write_all(win32::native_of(file), log_file_text(line));
}

std::string read_file_tail(const fs::path& path, std::uint64_t n) {
  const Handle file = win32::open_file(path, GENERIC_READ, OPEN_EXISTING);
  if (!file.valid())
    return {};
  std::uint64_t start = 0;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.get(), &size)) {
    const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
    start = bytes > n ? bytes - n : 0;
  }
  LARGE_INTEGER offset{};
  offset.QuadPart = static_cast<LONGLONG>(start);
  if (!::SetFilePointerEx(file.get(), offset, nullptr, FILE_BEGIN))
    return {};
  auto bytes = win32::read_handle(file.get(), path, n);
  return bytes ? std::move(*bytes) : std::string();
}

}  // namespace kovra::platform
