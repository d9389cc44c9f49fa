#include <windows.h>

#include "platform/storage/community_files.h"
#include "platform/storage/files.h"
#include "platform/storage/files_win32.h"

namespace kovra::platform {

namespace fs = std::filesystem;

std::expected<void, PlatformError> write_owner_only_file(const fs::path& target,
                                                         std::string_view bytes) {
  if (auto made = create_folders(target.parent_path()); !made)
    return made;
  const fs::path temp = next_temp_file_path(target);
  // No mode bits stand for 0600 here: the file takes the access list of its folder, and the data
  // directory under the user's application data grants only the user, SYSTEM and administrators.
  Handle file = win32::open_file(temp, GENERIC_WRITE, CREATE_NEW);
  if (!file.valid())
    return std::unexpected(win32::error_of(::GetLastError(), "open", temp));
  auto written = write_all(win32::native_of(file), bytes);
  if (written && !::FlushFileBuffers(file.get()))
    written = std::unexpected(win32::error_of(::GetLastError(), "flush", temp));
  file.close();
  if (written)
    written = rename_file(temp, target);
  if (!written)
    ::DeleteFileW(win32::long_form(temp).c_str());
  return written;
}

std::optional<std::string> read_regular_file(const fs::path& path, std::uint64_t max) {
  // The name itself, never what a link or junction leads to.
  const Handle file =
      win32::open_file(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!file.valid())
    return std::nullopt;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
      (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return std::nullopt;
  // One byte past the limit tells a file that is too long.
  auto bytes = win32::read_handle(file.get(), path, max + 1);
  if (!bytes || bytes->size() > max)
    return std::nullopt;
  return std::move(*bytes);
}

std::expected<void, PlatformError> remove_regular_file(const fs::path& path) {
  const std::wstring name = win32::long_form(path);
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
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return std::unexpected(win32::error_of(ERROR_NOT_SUPPORTED, "remove", path));
  if (!::DeleteFileW(name.c_str())) {
    const DWORD code = ::GetLastError();
    if (!win32::is_missing(code))
      return std::unexpected(win32::error_of(code, "remove", path));
  }
  return {};
}

}  // namespace kovra::platform
