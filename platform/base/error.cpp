#include "platform/base/error.h"

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace kovra::platform {

namespace {

ErrorKind kind_of_errno(int code) {
  switch (code) {
    case ENOENT:
      return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::PermissionDenied;
    case EEXIST:
      return ErrorKind::AlreadyExists;
    case ECONNREFUSED:
      return ErrorKind::ConnectionRefused;
    case ECONNRESET:
      return ErrorKind::ConnectionReset;
    case ETIMEDOUT:
      return ErrorKind::TimedOut;
    case EAGAIN:
      return ErrorKind::WouldBlock;
    case EINTR:
      return ErrorKind::Interrupted;
    case EINVAL:
      return ErrorKind::InvalidInput;
    default:
      return ErrorKind::Uncategorized;
  }
}

}  // namespace

// errno values take the C library's texts: on Windows the system category reads a number as a
// Win32 code, and errno 21 would say "Not ready".
PlatformError PlatformError::from_errno(int code, std::string_view operation,
                                        std::string_view path) {
  return {kind_of_errno(code), code,
          fmt::format("{} (os error {})", std::generic_category().message(code), code),
          std::string(operation), std::string(path)};
}

PlatformError PlatformError::from_error_code(const std::error_code& code,
                                             std::string_view operation, std::string_view path) {
  if (code.category() == std::system_category())
    return from_system_code(code.value(), operation, path);
  const std::error_condition condition = code.default_error_condition();
  const ErrorKind kind = condition.category() == std::generic_category()
                             ? kind_of_errno(condition.value())
                             : ErrorKind::Uncategorized;
  return {kind, code.value(), fmt::format("{} (os error {})", code.message(), code.value()),
          std::string(operation), std::string(path)};
}

std::string PlatformError::describe() const {
  if (operation.empty())
    return text;
  if (path.empty())
    return fmt::format("{}: {}", operation, text);
  return fmt::format("{} {}: {}", operation, path, text);
}

PlatformError PlatformError::of(ErrorKind kind, std::string text) {
  PlatformError error;
  error.kind = kind;
  error.text = std::move(text);
  return error;
}

PlatformError PlatformError::other(std::string text) {
  return {ErrorKind::Other, 0, std::move(text), {}, {}};
}

PlatformError PlatformError::timed_out(std::string text) {
  return {ErrorKind::TimedOut, 0, std::move(text), {}, {}};
}

PlatformError PlatformError::write_zero() {
  return {ErrorKind::WriteZero, 0, "failed to write whole buffer", {}, {}};
}

}  // namespace kovra::platform
