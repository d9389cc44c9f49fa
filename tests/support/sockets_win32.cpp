#include <stdexcept>

#include "tests/support/sockets.h"

namespace kovra::test {

void start_sockets() {
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started)
    throw std::runtime_error("sockets: WSAStartup failed");
}

SocketHandle open_socket(int family, int type) {
  start_sockets();
  // WSA_FLAG_NO_HANDLE_INHERIT: the counterpart of SOCK_CLOEXEC.
  return ::WSASocketW(family, type, 0, nullptr, 0,
                      WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

SocketHandle accept_socket(SocketHandle listener) {
  const SocketHandle socket = ::accept(listener, nullptr, nullptr);
  if (socket != kNoSocket)
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  return socket;
}

void close_socket(SocketHandle socket) {
  ::closesocket(socket);
}

void set_non_blocking(SocketHandle socket) {
  u_long on = 1;
  ::ioctlsocket(socket, static_cast<long>(FIONBIO), &on);
}

int poll_sockets(pollfd* entries, std::size_t count, int timeout_ms) {
  return ::WSAPoll(entries, static_cast<ULONG>(count), timeout_ms);
}

// Winsock never raises a signal on a closed connection.
void no_signal_on_closed_connection() {}

}  // namespace kovra::test
