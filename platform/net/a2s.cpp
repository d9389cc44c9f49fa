// The game-server queries above the system's socket calls (a2s_linux.cpp, a2s_win32.cpp): the
// look-up's deadline, the UDP exchange with its tries, and the three queries.

#include <future>

#include "platform/base/detached_thread.h"
#include "platform/net/a2s.h"
#include "platform/net/a2s_socket.h"

namespace kovra::platform {

namespace {

using Clock = std::chrono::steady_clock;

using Lookup = std::expected<std::optional<HostAddress>, PlatformError>;

// Waits for the look-up until the deadline; a look-up that hangs is left to finish on its own
// thread, which owns everything it touches.
std::expected<HostAddress, PlatformError> resolve(std::string_view host, std::uint16_t port,
                                                  A2sDeadline deadline,
                                                  const HostResolver& resolver) {
  auto promise = std::make_shared<std::promise<Lookup>>();
  std::future<Lookup> answer = promise->get_future();
  try {
    start_detached_thread([promise, resolver, name = std::string(host), port] {
      promise->set_value(resolver(name, port));
    });
  } catch (const std::system_error& error) {
    return std::unexpected(PlatformError::from_error_code(error.code(), "start the look-up", host));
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

}  // namespace

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    close_socket(socket_);
    socket_ = std::exchange(other.socket_, kNoSocket);
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  close_socket(socket_);
}

std::optional<HostAddress> address_literal(std::string_view host, std::uint16_t port) {
  const auto address = core::parse_ip_address(host);
  if (!address)
    return std::nullopt;
  return socket_address(*address, port);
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
  return connect_udp(*target, host);
}

std::expected<A2sReply, PlatformError> a2s_exchange(const UdpSocket& socket,
                                                    std::string_view request,
                                                    std::string_view accepted,
                                                    A2sDeadline deadline) {
  std::string buffer(65535, '\0');
  while (true) {
    const auto start = Clock::now();
    auto sent = send_datagram(socket, request);
    if (!sent)
      return std::unexpected(sent.error());
    const auto try_end = std::min(deadline, start + kA2sTry);
    SplitState split;
    while (true) {
      auto got = receive_datagram(socket, buffer, try_end);
      if (!got)
        return std::unexpected(got.error());
      if (!*got)
        break;
      auto taken = core::take_datagram(std::string_view(buffer.data(), **got), split);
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
