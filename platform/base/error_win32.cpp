#include "platform/base/error_win32.h"

#include <windows.h>
#include <winsock2.h>

#include <fmt/format.h>

#include "platform/base/win32/utf16.h"

namespace kovra::platform {

namespace {

ErrorKind kind_of_code(std::uint32_t code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ErrorKind::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case WSAEACCES:
      return ErrorKind::PermissionDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorKind::AlreadyExists;
    case WSAECONNREFUSED:
      return ErrorKind::ConnectionRefused;
    case WSAECONNRESET:
    case ERROR_BROKEN_PIPE:
      return ErrorKind::ConnectionReset;
    case WSAETIMEDOUT:
    case ERROR_TIMEOUT:
    case WAIT_TIMEOUT:
      return ErrorKind::TimedOut;
    case WSAEWOULDBLOCK:
      return ErrorKind::WouldBlock;
    case WSAEINTR:
    case ERROR_OPERATION_ABORTED:
      return ErrorKind::Interrupted;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case WSAEINVAL:
      return ErrorKind::InvalidInput;
    default:
      return ErrorKind::Uncategorized;
  }
}

std::string system_text(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr)
    return "Unknown error";
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.remove_suffix(1);
  std::string out = to_utf8(text);
  ::LocalFree(buffer);
  return out;
}

}  // namespace

PlatformError win32_error(std::uint32_t code, std::string_view operation, std::string_view path) {
  return {kind_of_code(code), static_cast<int>(code),
          fmt::format("{} (os error {})", system_text(code), code), std::string(operation),
          std::string(path)};
}

PlatformError last_win32_error(std::string_view operation, std::string_view path) {
  return win32_error(::GetLastError(), operation, path);
}

// libstdc++ tells Win32 codes by the C library's errno texts; the system knows its own.
PlatformError PlatformError::from_system_code(int code, std::string_view operation,
                                              std::string_view path) {
  return win32_error(static_cast<std::uint32_t>(code), operation, path);
}

PlatformError PlatformError::file_not_found(std::string_view operation, std::string_view path) {
  return win32_error(ERROR_FILE_NOT_FOUND, operation, path);
}

}  // namespace kovra::platform
