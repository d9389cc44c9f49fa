#pragma once

// Windows' network answers read from their bytes: a routing-table row, an echo reply, a Wi-Fi
// connection's attributes, and the adapter list's growing buffer. The readers take the answer as
// the system laid it out in memory (64-bit Windows), so that answers recorded on Windows test them
// on every system; the Win32 forms check these offsets against the system's own headers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/os/machine_services.h"

namespace kovra::platform {

// Windows' address family numbers (ws2def.h).
inline constexpr std::uint16_t kWindowsAfInet = 2;
inline constexpr std::uint16_t kWindowsAfInet6 = 23;

// MIB_IPFORWARD_ROW2.
struct RouteRowLayout {
  static constexpr std::size_t kSize = 104;
  static constexpr std::size_t kInterfaceIndex = 8;
  static constexpr std::size_t kDestinationFamily = 12;
  static constexpr std::size_t kDestinationAddress = 16;  // sin_addr of the prefix
  static constexpr std::size_t kPrefixLength = 40;
  static constexpr std::size_t kNextHopFamily = 44;
  static constexpr std::size_t kNextHopAddress = 48;
  static constexpr std::size_t kMetric = 84;
};

// One row of the routing table; a row whose destination or next hop is not IPv4 keeps only its
// interface, prefix length and metric, with `ipv4` false. None when the bytes are not a whole row.
[[nodiscard]] std::optional<RouteEntry> route_from_row(std::span<const std::byte> row);

// ICMP_ECHO_REPLY.
struct EchoReplyLayout {
  static constexpr std::size_t kSize = 40;
  static constexpr std::size_t kAddress = 0;
  static constexpr std::size_t kStatus = 4;
};

// The first reply of an echo call that counted `replies` replies; none when it counted none (the
// time-out, or a failure of the call itself).
[[nodiscard]] std::optional<EchoReply> echo_reply_from(std::uint32_t replies,
                                                       std::span<const std::byte> buffer);

// WLAN_CONNECTION_ATTRIBUTES.
struct WlanConnectionLayout {
  static constexpr std::size_t kSize = 604;
  static constexpr std::size_t kSignalQuality = 576;  // wlanAssociationAttributes.wlanSignalQuality
};

// The association's signal quality; none when the answer is shorter than the attributes.
[[nodiscard]] std::optional<std::uint32_t> signal_quality_from(std::span<const std::byte> data);

inline constexpr std::uint32_t kErrorBufferOverflow = 111;  // ERROR_BUFFER_OVERFLOW
inline constexpr std::uint32_t kAdapterBufferStart = 16384;
inline constexpr int kAdapterBufferCalls = 4;

// Calls `call` with a buffer and its size in bytes until it succeeds (0): while it answers
// ERROR_BUFFER_OVERFLOW with the size it needs, the buffer grows to that size in whole 8-byte
// units, four calls at most. The buffer on success; none on any other answer or on a fourth
// overflow. The buffer is 8-byte aligned, as the system's records in it need.
[[nodiscard]] std::optional<std::vector<std::uint64_t>> read_growing_buffer(
    const std::function<std::uint32_t(void* data, std::uint32_t& size)>& call);

}  // namespace kovra::platform
