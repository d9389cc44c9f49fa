/*
 * Deletes one file by name after its attributes rule out folders and reparse points; a name
 * already missing, at the check or at the delete, is success.
 */
#include <windows.h>

#include "platform/storage/community_files.h"
#include "platform/storage/files.h"
#include "platform/storage/files_win32.h"

namespace kovra::platform {

namespace fs = std::filesystem;

std::expected<void, PlatformError> remove_regular_file(const fs::path& path) {
  const std::wstring name = win32::long_form(path);
  // Describes a link itself, not its target, so the tests below can see the reparse bit.
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (win32::is_missing(code))
      return {};
    return std::unexpected(win32::error_of(code, "stat", path));
  }
  // The system's own answers: deleting a folder as a file is denied, and a link is no file here.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::unexpected(win32::error_of(ERROR_ACCESS_DENIED, "remove", path));
  // Directory links and junctions carry both bits and were already refused above with access
  // denied; this catches the remaining reparse points.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return std::unexpected(win32::error_of(ERROR_NOT_SUPPORTED, "remove", path));
  if (!::DeleteFileW(name.c_str())) {
    // Another process may have deleted the file since the attributes were read.
    const DWORD code = ::GetLastError();
    if (!win32::is_missing(code))
      return std::unexpected(win32::error_of(code, "remove", path));
  }
  return {};
}

}  // namespace kovra::platform
