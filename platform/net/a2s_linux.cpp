// The socket half of the game-server queries: name look-up, the UDP exchange with its tries, and
// the three queries.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

#include <fmt/format.h>

#include "platform/net/a2s.h"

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

// Waits for the look-up until the deadline; a look-up that hangs is left to finish on its own
// thread, which owns everything it touches.
std::expected<HostAddress, PlatformError> resolve(std::string_view host, std::uint16_t port,
                                                  A2sDeadline deadline,
                                                  const HostResolver& resolver) {
  auto promise = std::make_shared<std::promise<Lookup>>();
  std::future<Lookup> answer = promise->get_future();
  try {
    std::thread([promise, resolver, name = std::string(host), port] {
      promise->set_value(resolver(name, port));
    }).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(
        PlatformError::from_errno(error.code().value(), "start the look-up", host));
  }
  if (answer.wait_until(deadline) != std::future_status::ready) {
    return std::unexpected(PlatformError::timed_out("DNS deadline"));
  }
  Lookup lookup = answer.get();
  if (!lookup)
    return std::unexpected(std::move(lookup.error()));
  if (!*lookup)
    return std::unexpected(PlatformError::other("host not resolved"));
  return std::move(**lookup);
}

PlatformError a2s_deadline() {
  return PlatformError::timed_out("A2S deadline");
}

std::string request_bytes(std::string_view body, std::string_view suffix) {
  std::string out = "\xFF\xFF\xFF\xFF";
  out += body;
  out += suffix;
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

std::optional<HostAddress> address_literal(std::string_view host, std::uint16_t port) {
  const std::string text(host);
  sockaddr_in v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    return address_of(reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
  }
  sockaddr_in6 v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    return address_of(reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
  }
  return std::nullopt;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0)
    ::close(fd_);
}

std::expected<UdpSocket, PlatformError> resolve_and_connect_udp(std::string_view host,
                                                                std::uint16_t port,
                                                                A2sDeadline deadline,
                                                                const HostResolver& resolver) {
  std::optional<HostAddress> target = address_literal(host, port);
  if (!target) {
    auto resolved = resolve(host, port, deadline, resolver);
    if (!resolved)
      return std::unexpected(resolved.error());
    target = std::move(*resolved);
  }
  sockaddr_storage address{};
  const std::string& bytes = target->sockaddr_bytes;
  if (bytes.size() < sizeof(sa_family_t) || bytes.size() > sizeof address)
    return std::unexpected(PlatformError::other("host not resolved"));
  std::memcpy(&address, bytes.data(), bytes.size());
  const auto length = static_cast<socklen_t>(bytes.size());
  const int family = address.ss_family;
  UdpSocket socket(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0)
    return std::unexpected(PlatformError::from_errno(errno, "socket", host));

  sockaddr_storage any{};
  socklen_t any_length = sizeof(sockaddr_in);
  any.ss_family = static_cast<sa_family_t>(family);
  if (family == AF_INET6)
    any_length = sizeof(sockaddr_in6);
  if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&any), any_length) != 0)
    return std::unexpected(PlatformError::from_errno(errno, "bind", host));
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
    return std::unexpected(PlatformError::from_errno(errno, "connect", host));
  return socket;
}

std::expected<A2sReply, PlatformError> a2s_exchange(const UdpSocket& socket,
                                                    std::string_view request,
                                                    std::string_view accepted,
                                                    A2sDeadline deadline) {
  std::string buffer(65535, '\0');
  while (true) {
    const auto start = Clock::now();
    while (true) {
      const ssize_t sent = ::send(socket.fd(), request.data(), request.size(), MSG_NOSIGNAL);
      if (sent >= 0)
        break;
      if (errno != EINTR)
        return std::unexpected(PlatformError::from_errno(errno, "send"));
    }
    const auto try_end = std::min(deadline, start + kA2sTry);
    SplitState split;
    while (true) {
      auto waited = wait_readable(socket.fd(), try_end);
      if (!waited)
        return std::unexpected(waited.error());
      if (*waited == Wait::TimedOut)
        break;
      const ssize_t got = ::recv(socket.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
          continue;
        return std::unexpected(PlatformError::from_errno(errno, "receive"));
      }
      auto taken = core::take_datagram(
          std::string_view(buffer.data(), static_cast<std::size_t>(got)), split);
      if (!taken)
        continue;
      if (!*taken)
        return std::unexpected(PlatformError::other(std::move(taken->error().text)));
      std::string& payload = **taken;
      if (!payload.empty() && accepted.find(payload[0]) != std::string_view::npos) {
        return A2sReply{std::move(payload), Clock::now() - start};
      }
      split = SplitState{};
    }
    if (Clock::now() >= deadline)
      return std::unexpected(a2s_deadline());
  }
}

std::expected<A2sReply, PlatformError> a2s_request(const UdpSocket& socket, std::string_view body,
                                                   bool with_challenge, char expected,
                                                   A2sDeadline deadline) {
  const std::string accepted{expected, 'A'};
  while (true) {
    const std::string request = request_bytes(body, with_challenge ? "\xFF\xFF\xFF\xFF" : "");
    auto reply = a2s_exchange(socket, request, accepted, deadline);
    if (!reply)
      return reply;
    if (reply->payload[0] != 'A' || reply->payload.size() <= 4)
      return reply;

    const std::string answer = request_bytes(body, std::string_view(reply->payload).substr(1, 4));
    auto second = a2s_exchange(socket, answer, std::string_view(&expected, 1),
                               std::min(deadline, Clock::now() + kA2sTry));
    if (!second && second.error().kind == ErrorKind::TimedOut && Clock::now() < deadline)
      continue;
    return second;
  }
}

std::expected<A2sInfo, PlatformError> a2s_info(const UdpSocket& socket, A2sDeadline deadline) {
  static constexpr std::string_view kInfoBody{"TSource Engine Query\0", 21};
  auto reply = a2s_request(socket, kInfoBody, false, 'I', deadline);
  if (!reply)
    return std::unexpected(reply.error());
  const auto ping =
      std::chrono::duration_cast<std::chrono::milliseconds>(reply->round_trip).count();
  auto info = core::parse_info_payload(reply->payload, static_cast<std::uint32_t>(ping));
  if (!info)
    return std::unexpected(PlatformError::other(std::move(info.error().text)));
  return std::move(*info);
}

std::expected<ModBlob, PlatformError> a2s_mods(const UdpSocket& socket, A2sDeadline deadline) {
  auto reply = a2s_request(socket, "V", true, 'E', deadline);
  if (!reply)
    return std::unexpected(reply.error());
  auto blob = core::mod_blob_from_rules(reply->payload);
  if (!blob)
    return std::unexpected(PlatformError::other(std::move(blob.error().text)));
  auto mods = core::parse_mod_blob(*blob);
  if (!mods)
    return std::unexpected(PlatformError::other(std::move(mods.error().text)));
  return std::move(*mods);
}

ProbeResult probe_server(std::string_view host, std::uint16_t port) {
  const auto deadline = Clock::now() + kProbeBudget;
  auto socket = resolve_and_connect_udp(host, port, deadline);
  if (!socket)
    return {};
  auto info = a2s_info(*socket, deadline);
  if (!info)
    return {};
  return {true, info->ping_ms};
}

std::expected<A2sInfo, PlatformError> query_server_info(std::string_view host, std::uint16_t port) {
  const auto deadline = Clock::now() + kQueryBudget;
  auto socket = resolve_and_connect_udp(host, port, deadline);
  if (!socket)
    return std::unexpected(socket.error());
  return a2s_info(*socket, deadline);
}

std::expected<ServerModList, PlatformError> query_server_rules(std::string_view host,
                                                               std::uint16_t port) {
  const auto deadline = Clock::now() + kQueryBudget;
  auto socket = resolve_and_connect_udp(host, port, deadline);
  if (!socket)
    return std::unexpected(socket.error());
  auto info = a2s_info(*socket, deadline);
  if (!info)
    return std::unexpected(info.error());
  auto mods = a2s_mods(*socket, deadline);
  if (!mods)
    return std::unexpected(mods.error());
  return ServerModList{std::move(*info), std::move(mods->mods), mods->incomplete};
}

}  // namespace kovra::platform
