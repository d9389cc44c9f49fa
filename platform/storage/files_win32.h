#pragma once

// What the Windows forms of the storage files share. Windows only.

#include <windows.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/win32/handle.h"
#include "platform/storage/files.h"

namespace kovra::platform::win32 {

// Every open lets others read, write, rename and delete the file meanwhile, as descriptors do on
// Linux: a reader never blocks a replace, and a replace never blocks a reader.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A failed Win32 call as the Linux forms give a failed system call: the code's text, "(os error
// N)", the operation and the path.
[[nodiscard]] PlatformError error_of(DWORD code, std::string_view operation,
                                     const std::filesystem::path& path);

// The file, or a folder along its path, does not exist.
[[nodiscard]] bool is_missing(DWORD code);

[[nodiscard]] inline HANDLE handle_of(NativeFile file) {
  return reinterpret_cast<HANDLE>(file);
}

[[nodiscard]] inline NativeFile native_of(const Handle& file) {
  return reinterpret_cast<NativeFile>(file.get());
}

// Closes the file now, with the system's failure as the error of an operation on `path`.
[[nodiscard]] std::expected<void, PlatformError> close_file(Handle& file,
                                                            const std::filesystem::path& path);

// The form of the path that the system's file calls take at any length: the full path as the
// system makes it ("." and ".." resolved, forward slashes turned, a relative path taken from the
// current folder) in its `\\?\` form (`\\?\UNC\` for a share). A path already in that form or
// naming a device stays as it is. Without it a path of MAX_PATH characters or more fails in every
// call unless the system allows long paths.
[[nodiscard]] std::wstring long_form(const std::filesystem::path& path);

// CreateFileW with every sharing mode.
[[nodiscard]] Handle open_file(const std::filesystem::path& path, DWORD access, DWORD creation,
                               DWORD flags = FILE_ATTRIBUTE_NORMAL);

// Reads from the handle's position to the end or up to `cap` bytes.
[[nodiscard]] std::expected<std::string, PlatformError> read_handle(
    HANDLE handle, const std::filesystem::path& path, std::optional<std::uint64_t> cap);

}  // namespace kovra::platform::win32
