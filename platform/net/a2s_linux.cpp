// The socket calls of the game-server queries: name look-up, socket addresses and the connected
// UDP socket.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include <fmt/format.h>

#include "platform/net/a2s_socket.h"

namespace kovra::platform {

namespace {

using Clock = std::chrono::steady_clock;

HostAddress address_of(const sockaddr* address, socklen_t length) {
  return HostAddress{std::string(reinterpret_cast<const char*>(address), length)};
}

using Lookup = std::expected<std::optional<HostAddress>, PlatformError>;

Lookup look_up(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int code = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (code == EAI_SYSTEM)
    return std::unexpected(PlatformError::from_errno(errno, "look up", host));
  if (code != 0) {
    return std::unexpected(
        PlatformError{ErrorKind::Uncategorized, 0,
                      fmt::format("failed to lookup address information: {}", ::gai_strerror(code)),
                      "look up", host});
  }
  std::optional<HostAddress> out;
  if (found != nullptr && found->ai_addrlen <= sizeof(sockaddr_storage))
    out = address_of(found->ai_addr, found->ai_addrlen);
  ::freeaddrinfo(found);
  return out;
}

enum class Wait { Readable, TimedOut };

std::expected<Wait, PlatformError> wait_readable(int fd, Clock::time_point until) {
  while (true) {
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero())
      return Wait::TimedOut;
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(nanos / 1000000000),
                           static_cast<long>(nanos % 1000000000)};
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::ppoll(&entry, 1, &timeout, nullptr);
    if (ready > 0)
      return Wait::Readable;
    if (ready == 0)
      return Wait::TimedOut;
    if (errno != EINTR)
      return std::unexpected(PlatformError::from_errno(errno, "wait for a reply"));
  }
}

}  // namespace

HostResolver system_host_resolver() {
  return look_up;
}

HostAddress socket_address(const core::IpAddress& address, std::uint16_t port) {
  if (const auto* v4 = std::get_if<core::Ipv4Address>(&address)) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    std::memcpy(&out.sin_addr, v4->octets.data(), v4->octets.size());
    return address_of(reinterpret_cast<const sockaddr*>(&out), sizeof out);
  }
  const auto& v6 = std::get<core::Ipv6Address>(address);
  sockaddr_in6 out{};
  out.sin6_family = AF_INET6;
  out.sin6_port = htons(port);
  std::memcpy(&out.sin6_addr, v6.bytes.data(), v6.bytes.size());
  return address_of(reinterpret_cast<const sockaddr*>(&out), sizeof out);
}

std::expected<UdpSocket, PlatformError> connect_udp(const HostAddress& target,
                                                    std::string_view host) {
  sockaddr_storage address{};
  const std::string& bytes = target.sockaddr_bytes;
  if (bytes.size() < sizeof(sa_family_t) || bytes.size() > sizeof address)
    return std::unexpected(PlatformError::other("host not resolved"));
  std::memcpy(&address, bytes.data(), bytes.size());
  const auto length = static_cast<socklen_t>(bytes.size());
  const int family = address.ss_family;
  UdpSocket socket(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (socket.handle() < 0)
    return std::unexpected(PlatformError::from_errno(errno, "socket", host));

  sockaddr_storage any{};
  socklen_t any_length = sizeof(sockaddr_in);
  any.ss_family = static_cast<sa_family_t>(family);
  if (family == AF_INET6)
    any_length = sizeof(sockaddr_in6);
  if (::bind(socket.handle(), reinterpret_cast<const sockaddr*>(&any), any_length) != 0)
    return std::unexpected(PlatformError::from_errno(errno, "bind", host));
  if (::connect(socket.handle(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
    return std::unexpected(PlatformError::from_errno(errno, "connect", host));
  return socket;
}

std::expected<void, PlatformError> send_datagram(const UdpSocket& socket, std::string_view bytes) {
  while (true) {
    const ssize_t sent = ::send(socket.handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0)
      return {};
    if (errno != EINTR)
      return std::unexpected(PlatformError::from_errno(errno, "send"));
  }
}

std::expected<std::optional<std::size_t>, PlatformError> receive_datagram(const UdpSocket& socket,
                                                                          std::span<char> buffer,
                                                                          A2sDeadline until) {
  while (true) {
    auto waited = wait_readable(socket.handle(), until);
    if (!waited)
      return std::unexpected(waited.error());
    if (*waited == Wait::TimedOut)
      return std::nullopt;
    const ssize_t got = ::recv(socket.handle(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got >= 0)
      return static_cast<std::size_t>(got);
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
      return std::unexpected(PlatformError::from_errno(errno, "receive"));
  }
}

}  // namespace kovra::platform
