#include "platform/os/win32/winsock.h"

#include <winsock2.h>

#include "platform/base/error_win32.h"

namespace kovra::platform {

std::expected<void, PlatformError> start_winsock() {
  // Never cleaned up: sockets may be in use on detached threads until the process ends.
  static const int started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0)
    return std::unexpected(win32_error(static_cast<std::uint32_t>(started), "WSAStartup"));
  return {};
}

PlatformError last_socket_error(std::string_view operation, std::string_view path) {
  return win32_error(static_cast<std::uint32_t>(::WSAGetLastError()), operation, path);
}

}  // namespace kovra::platform
