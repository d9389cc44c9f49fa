#pragma once

// Winsock's process-wide start and its errors, for every `_win32.cpp` file that opens sockets
// (the network's and the IP helper's).

#include <expected>
#include <string_view>

#include "platform/base/error.h"

namespace kovra::platform {

// Starts Winsock on the first call; it stays started for the life of the process. Every socket
// call of the launcher comes after this.
[[nodiscard]] std::expected<void, PlatformError> start_winsock();

// WSAGetLastError() as a platform error.
[[nodiscard]] PlatformError last_socket_error(std::string_view operation,
                                              std::string_view path = {});

}  // namespace kovra::platform
