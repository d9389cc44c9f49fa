#pragma once

// Replaced file calls (platform::FileCalls) that fail the way the system reports it, and the
// system's codes of the failures the tests make.

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include <string>

#include "platform/base/error.h"

namespace kovra::test {

#ifdef _WIN32
inline constexpr int kAccessDeniedCode = ERROR_ACCESS_DENIED;
// Windows refuses to open a folder as a file.
inline constexpr int kIsFolderCode = ERROR_ACCESS_DENIED;
inline constexpr int kIoErrorCode = ERROR_WRITE_FAULT;
// A file whose folder does not exist.
inline constexpr int kPathMissingCode = ERROR_PATH_NOT_FOUND;
// A hard link to another volume.
inline constexpr int kCrossDeviceCode = ERROR_NOT_SAME_DEVICE;

inline int fail_file_call(int code) {
  ::SetLastError(static_cast<DWORD>(code));
  return -1;
}
#else
inline constexpr int kAccessDeniedCode = EACCES;
inline constexpr int kIsFolderCode = EISDIR;
inline constexpr int kIoErrorCode = EIO;
inline constexpr int kPathMissingCode = ENOENT;
inline constexpr int kCrossDeviceCode = EXDEV;

inline int fail_file_call(int code) {
  errno = code;
  return -1;
}
#endif

// The text of opening a folder as a file: the system's own words on Windows (Wine words them its
// own way), Linux's as they read.
[[nodiscard]] inline std::string is_folder_text() {
#ifdef _WIN32
  return platform::PlatformError::from_system_code(kIsFolderCode).text;
#else
  return "Is a directory (os error 21)";
#endif
}

}  // namespace kovra::test
