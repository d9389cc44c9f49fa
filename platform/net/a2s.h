#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/network/a2s_reply.h"
#include "core/snapshot/entries.h"
#include "platform/base/error.h"
#include "platform/net/sockets.h"

namespace kovra::platform {

// Game-server queries over UDP (the Source engine's A2S_INFO and A2S_RULES).

// The live answer and the in-game clock are the snapshot's own records; the reply readers are
// core's.
using core::A2sInfo;
using core::ModBlob;
using core::ServerMod;
using core::SplitState;
using core::WorldTime;

struct ServerModList {
  A2sInfo info;
  std::vector<ServerMod> mods;  // the last mod of the server's list first
  bool incomplete = false;      // the server says its list is cut short

  friend bool operator==(const ServerModList&, const ServerModList&) = default;
};

struct ProbeResult {
  bool answered = false;
  std::uint32_t ping_ms = 0;  // meaningful when answered
};

inline constexpr std::chrono::milliseconds kProbeBudget{1600};
inline constexpr std::chrono::milliseconds kQueryBudget{3000};
inline constexpr std::chrono::milliseconds kA2sTry{800};

// Does the server answer, and how fast (1.6 s). Every failure is "not answered".
[[nodiscard]] ProbeResult probe_server(std::string_view host, std::uint16_t port);

// One server's A2S_INFO answer (3 s).
[[nodiscard]] std::expected<A2sInfo, PlatformError> query_server_info(std::string_view host,
                                                                      std::uint16_t port);

// A2S_INFO and then the mod list from A2S_RULES on the same socket, under one 3 s budget.
[[nodiscard]] std::expected<ServerModList, PlatformError> query_server_rules(std::string_view host,
                                                                             std::uint16_t port);

// ---- The steps below the three queries, exposed for tests and benchmarks. ----

using A2sDeadline = std::chrono::steady_clock::time_point;

// A UDP socket connected to one server; closed when destroyed.
class UdpSocket {
 public:
  explicit UdpSocket(SocketHandle socket) : socket_(socket) {}
  UdpSocket(UdpSocket&& other) noexcept : socket_(std::exchange(other.socket_, kNoSocket)) {}
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();
  [[nodiscard]] SocketHandle handle() const { return socket_; }

 private:
  SocketHandle socket_;
};

// One address of a look-up: the socket address as its raw bytes.
struct HostAddress {
  std::string sockaddr_bytes;
};

// A blocking name look-up: the first address of the answer, none when the answer holds no
// address, or the resolver's error. It may outlive the query that asked (it runs on a thread of
// its own), so it must own whatever it touches.
using HostResolver = std::function<std::expected<std::optional<HostAddress>, PlatformError>(
    const std::string& host, std::uint16_t port)>;

// The system's resolver.
[[nodiscard]] HostResolver system_host_resolver();

// The address of an IPv4 or IPv6 literal (core::parse_ip_address) with the port; none for anything
// else.
[[nodiscard]] std::optional<HostAddress> address_literal(std::string_view host, std::uint16_t port);

// An address literal is used as it stands; a host name is looked up on a thread of its own so that
// the caller can give up at the deadline ("DNS deadline").
[[nodiscard]] std::expected<UdpSocket, PlatformError> resolve_and_connect_udp(
    std::string_view host, std::uint16_t port, A2sDeadline deadline,
    const HostResolver& resolver = system_host_resolver());

struct A2sReply {
  std::string payload;  // after the FF FF FF FF header
  std::chrono::nanoseconds round_trip{};
};

// Sends the request and waits for a reply whose type is one of `accepted`, joining split replies;
// each try lasts at most 800 ms before the request is sent again, until the deadline ("A2S
// deadline").
[[nodiscard]] std::expected<A2sReply, PlatformError> a2s_exchange(const UdpSocket& socket,
                                                                  std::string_view request,
                                                                  std::string_view accepted,
                                                                  A2sDeadline deadline);

// One request answering a challenge when the server sends one.
[[nodiscard]] std::expected<A2sReply, PlatformError> a2s_request(const UdpSocket& socket,
                                                                 std::string_view body,
                                                                 bool with_challenge, char expected,
                                                                 A2sDeadline deadline);

[[nodiscard]] std::expected<A2sInfo, PlatformError> a2s_info(const UdpSocket& socket,
                                                             A2sDeadline deadline);

[[nodiscard]] std::expected<ModBlob, PlatformError> a2s_mods(const UdpSocket& socket,
                                                             A2sDeadline deadline);

}  // namespace kovra::platform
