#pragma once

// The few socket calls the tests' own peers make, under one name on both systems: Winsock spells
// some of them differently and has to be started once per process.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstddef>

namespace kovra::test {

#ifdef _WIN32
using SocketHandle = SOCKET;
inline const SocketHandle kNoSocket = INVALID_SOCKET;
using SocketLength = int;
using SocketSize = int;  // the length of a send or receive
#else
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;
using SocketLength = socklen_t;
using SocketSize = std::size_t;
#endif

// Starts the system's sockets for this process (once; nothing to do outside Windows).
void start_sockets();

// A socket that is not inherited by started programs; kNoSocket on failure.
[[nodiscard]] SocketHandle open_socket(int family, int type);
// Accepts a connection as a socket that is not inherited either; kNoSocket on failure.
[[nodiscard]] SocketHandle accept_socket(SocketHandle listener);
void close_socket(SocketHandle socket);
// Calls on the socket return at once instead of waiting.
void set_non_blocking(SocketHandle socket);
// poll() over sockets; the time-out in milliseconds, -1 for none.
[[nodiscard]] int poll_sockets(pollfd* entries, std::size_t count, int timeout_ms);
// Sends are answered by an error, not a signal, on a connection the peer closed (this thread).
void no_signal_on_closed_connection();

}  // namespace kovra::test
