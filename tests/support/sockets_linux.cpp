#include <fcntl.h>
#include <signal.h>

#include "tests/support/sockets.h"

namespace kovra::test {

void start_sockets() {}

SocketHandle open_socket(int family, int type) {
  return ::socket(family, type | SOCK_CLOEXEC, 0);
}

SocketHandle accept_socket(SocketHandle listener) {
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void close_socket(SocketHandle socket) {
  ::close(socket);
}

void set_non_blocking(SocketHandle socket) {
  ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
}

int poll_sockets(pollfd* entries, std::size_t count, int timeout_ms) {
  return ::poll(entries, count, timeout_ms);
}

void no_signal_on_closed_connection() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

}  // namespace kovra::test
