// The socket calls of the sign-in callback server.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/net/callback_socket.h"

namespace kovra::platform {

namespace {

timeval to_timeval(std::chrono::milliseconds ms) {
  timeval out{};
  out.tv_sec = static_cast<time_t>(ms.count() / 1000);
  out.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return out;
}

bool set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0)
    return false;
  return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

}  // namespace

std::expected<LoopbackListener, PlatformError> bind_loopback_listener() {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return std::unexpected(PlatformError::from_errno(errno, "socket"));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      const int error = errno;
      close_socket(fd);
      return std::unexpected(PlatformError::from_errno(error, "bind", "127.0.0.1"));
    }
    const std::uint16_t port = ntohs(address.sin_port);
    if (port < 1024) {
      close_socket(fd);
      continue;
    }
    if (!set_blocking(fd, false)) {
      const int error = errno;
      close_socket(fd);
      return std::unexpected(PlatformError::from_errno(error, "fcntl"));
    }
    return LoopbackListener(fd, port);
  }
  return std::unexpected(PlatformError::other("no port at or above 1024"));
}

bool connection_pending(const LoopbackListener& listener) {
  pollfd wait{listener.handle(), POLLIN, 0};
  return ::poll(&wait, 1, 0) > 0;
}

std::expected<std::optional<SocketHandle>, PlatformError> accept_connection(
    const LoopbackListener& listener, std::chrono::milliseconds wait) {
  const int fd = ::accept4(listener.handle(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0)
    return fd;
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    pollfd entry{listener.handle(), POLLIN, 0};
    (void)::poll(&entry, 1, static_cast<int>(wait.count()));
    return std::nullopt;
  }
  if (errno == EINTR || errno == ECONNABORTED)
    return std::nullopt;
  return std::unexpected(PlatformError::from_errno(errno, "accept"));
}

bool start_receiving(SocketHandle socket, const CallbackLimits& limits) {
  const timeval receive = to_timeval(limits.receive_timeout);
  const timeval send = to_timeval(limits.send_timeout);
  return set_blocking(socket, true) &&
         ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) == 0 &&
         ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0;
}

// The socket's own receive timeout (start_receiving) bounds the wait.
std::optional<std::size_t> receive_some(SocketHandle socket, std::span<char> buffer,
                                        const CallbackLimits&) {
  const ssize_t got = ::recv(socket, buffer.data(), buffer.size(), 0);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return std::nullopt;
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

// A receiving side shut still gives what had arrived before the end.
void stop_receiving(SocketHandle socket) {
  ::shutdown(socket, SHUT_RD);
}

void end_receiving(SocketHandle) {}

std::expected<std::size_t, PlatformError> send_some(SocketHandle socket, std::string_view bytes) {
  for (;;) {
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0)
      return static_cast<std::size_t>(sent);
    if (errno != EINTR)
      return std::unexpected(PlatformError::from_errno(errno, "send"));
  }
}

}  // namespace kovra::platform
