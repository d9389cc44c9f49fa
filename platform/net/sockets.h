#pragma once

// The system's socket handle as the network code above the system calls holds it: a descriptor on
// Linux, a SOCKET (pointer-sized) on Windows. Only the `_linux.cpp` and `_win32.cpp` files make
// system calls with it.

#include <cstdint>

namespace kovra::platform {

#if defined(_WIN32)
using SocketHandle = std::uintptr_t;
#else
using SocketHandle = int;
#endif

// No socket: -1 on Linux, INVALID_SOCKET on Windows.
inline constexpr SocketHandle kNoSocket = static_cast<SocketHandle>(-1);

// Closes the socket unless it is kNoSocket.
void close_socket(SocketHandle socket);

}  // namespace kovra::platform
