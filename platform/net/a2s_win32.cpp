// The socket calls of the game-server queries over Winsock: name look-up, socket addresses and
// the connected UDP socket.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <variant>

#include "platform/base/error_win32.h"
#include "platform/base/win32/utf16.h"
#include "platform/net/a2s_socket.h"
#include "platform/os/win32/winsock.h"

namespace kovra::platform {

namespace {

using Clock = std::chrono::steady_clock;

HostAddress address_of(const sockaddr* address, std::size_t length) {
  return HostAddress{std::string(reinterpret_cast<const char*>(address), length)};
}

using Lookup = std::expected<std::optional<HostAddress>, PlatformError>;

Lookup look_up(const std::string& host, std::uint16_t port) {
  if (auto started = start_winsock(); !started)
    return std::unexpected(started.error());
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  ADDRINFOW* found = nullptr;
  const int code =
      ::GetAddrInfoW(to_utf16(host).c_str(), std::to_wstring(port).c_str(), &hints, &found);
  if (code != 0) {
    PlatformError error = win32_error(static_cast<std::uint32_t>(code), "look up", host);
    error.text = "failed to lookup address information: " + error.text;
    return std::unexpected(std::move(error));
  }
  std::optional<HostAddress> out;
  if (found != nullptr && found->ai_addrlen <= sizeof(sockaddr_storage))
    out = address_of(found->ai_addr, found->ai_addrlen);
  ::FreeAddrInfoW(found);
  return out;
}

// The time left until `until` in whole milliseconds, rounded up so that a wait never ends early.
int milliseconds_until(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

}  // namespace

HostResolver system_host_resolver() {
  return look_up;
}

HostAddress socket_address(const core::IpAddress& address, std::uint16_t port) {
  if (const auto* v4 = std::get_if<core::Ipv4Address>(&address)) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = ::htons(port);
    std::memcpy(&out.sin_addr, v4->octets.data(), v4->octets.size());
    return address_of(reinterpret_cast<const sockaddr*>(&out), sizeof out);
  }
  const auto& v6 = std::get<core::Ipv6Address>(address);
  sockaddr_in6 out{};
  out.sin6_family = AF_INET6;
  out.sin6_port = ::htons(port);
  std::memcpy(&out.sin6_addr, v6.bytes.data(), v6.bytes.size());
  return address_of(reinterpret_cast<const sockaddr*>(&out), sizeof out);
}

std::expected<UdpSocket, PlatformError> connect_udp(const HostAddress& target,
                                                    std::string_view host) {
  sockaddr_storage address{};
  const std::string& bytes = target.sockaddr_bytes;
  if (bytes.size() < sizeof(ADDRESS_FAMILY) || bytes.size() > sizeof address)
    return std::unexpected(PlatformError::other("host not resolved"));
  std::memcpy(&address, bytes.data(), bytes.size());
  if (auto started = start_winsock(); !started)
    return std::unexpected(started.error());
  const int family = address.ss_family;
  UdpSocket socket(
      ::WSASocketW(family, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (socket.handle() == INVALID_SOCKET)
    return std::unexpected(last_socket_error("socket", host));
  // Non-blocking, so that a receive after a wake-up never outlasts the deadline.
  u_long on = 1;
  if (::ioctlsocket(socket.handle(), static_cast<long>(FIONBIO), &on) != 0)
    return std::unexpected(last_socket_error("ioctlsocket", host));

  sockaddr_storage any{};
  int any_length = sizeof(sockaddr_in);
  any.ss_family = static_cast<decltype(any.ss_family)>(family);
  if (family == AF_INET6)
    any_length = sizeof(sockaddr_in6);
  if (::bind(socket.handle(), reinterpret_cast<const sockaddr*>(&any), any_length) != 0)
    return std::unexpected(last_socket_error("bind", host));
  if (::connect(socket.handle(), reinterpret_cast<const sockaddr*>(&address),
                static_cast<int>(bytes.size())) != 0)
    return std::unexpected(last_socket_error("connect", host));
  return socket;
}

std::expected<void, PlatformError> send_datagram(const UdpSocket& socket, std::string_view bytes) {
  if (::send(socket.handle(), bytes.data(), static_cast<int>(bytes.size()), 0) != SOCKET_ERROR)
    return {};
  // A full send buffer drops the datagram as the network may: the next try sends it again.
  if (::WSAGetLastError() == WSAEWOULDBLOCK)
    return {};
  return std::unexpected(last_socket_error("send"));
}

std::expected<std::optional<std::size_t>, PlatformError> receive_datagram(const UdpSocket& socket,
                                                                          std::span<char> buffer,
                                                                          A2sDeadline until) {
  while (true) {
    const int timeout = milliseconds_until(until);
    if (timeout <= 0)
      return std::nullopt;
    WSAPOLLFD entry{socket.handle(), POLLRDNORM, 0};
    const int ready = ::WSAPoll(&entry, 1, timeout);
    if (ready == 0)
      continue;
    if (ready < 0)
      return std::unexpected(last_socket_error("wait for a reply"));
    const int got = ::recv(socket.handle(), buffer.data(), static_cast<int>(buffer.size()), 0);
    if (got >= 0)
      return static_cast<std::size_t>(got);
    const int code = ::WSAGetLastError();
    // On a UDP socket Windows reports the peer's "port unreachable" as a reset: the port is closed,
    // which Linux calls refused.
    if (code == WSAECONNRESET)
      return std::unexpected(win32_error(WSAECONNREFUSED, "receive"));
    if (code != WSAEWOULDBLOCK)
      return std::unexpected(win32_error(static_cast<std::uint32_t>(code), "receive"));
  }
}

}  // namespace kovra::platform
