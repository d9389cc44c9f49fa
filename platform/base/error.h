#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace kovra::platform {

// What went wrong in a platform operation, coarse enough for callers to branch on.
enum class ErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  ConnectionRefused,
  ConnectionReset,
  TimedOut,
  WouldBlock,
  Interrupted,
  WriteZero,
  InvalidInput,
  Other,
  Uncategorized,  // an operating-system error without a kind of its own
};

// A failed platform operation: its kind, the operating system's code when it came from one (0
// otherwise) and the text shown to people. System errors read like "No such file or directory (os
// error 2)" and also name the call that failed and the file or host it was given, for the log.
struct PlatformError {
  ErrorKind kind = ErrorKind::Other;
  int os_code = 0;
  std::string text;
  std::string operation;  // "open", "rename", "connect", … (system errors only)
  std::string path;       // the file, folder or host the call was given, when there was one

  [[nodiscard]] static PlatformError from_errno(int code, std::string_view operation = {},
                                                std::string_view path = {});
  // The same for a code in a category: a system code (an errno value here, a Win32 error code on
  // Windows, each with the system's own text) or a generic one, whose kind follows its condition.
  [[nodiscard]] static PlatformError from_error_code(const std::error_code& code,
                                                     std::string_view operation = {},
                                                     std::string_view path = {});
  // A code of the system's own numbering: an errno value here, a Win32 error code on Windows.
  [[nodiscard]] static PlatformError from_system_code(int code, std::string_view operation = {},
                                                      std::string_view path = {});
  // The system's own error for a file that is not there (ENOENT here, ERROR_FILE_NOT_FOUND on
  // Windows), for a missing file found otherwise than by a failed call.
  [[nodiscard]] static PlatformError file_not_found(std::string_view operation = {},
                                                    std::string_view path = {});
  // A failure of the launcher's own making: a kind and a text, no system code.
  [[nodiscard]] static PlatformError of(ErrorKind kind, std::string text);
  [[nodiscard]] static PlatformError other(std::string text);
  [[nodiscard]] static PlatformError timed_out(std::string text);
  [[nodiscard]] static PlatformError write_zero();

  [[nodiscard]] bool is_not_found() const { return kind == ErrorKind::NotFound; }

  // The text with the operation and path in front when known: "rename /data/settings.json: Is a
  // directory (os error 21)".
  [[nodiscard]] std::string describe() const;

  friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

}  // namespace kovra::platform
