#pragma once

// The system's half of the game-server queries (a2s_linux.cpp, a2s_win32.cpp); a2s.cpp holds the
// rest.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "core/encoding/ip_address.h"
#include "platform/net/a2s.h"

namespace kovra::platform {

// The socket address of the IP address with the port.
[[nodiscard]] HostAddress socket_address(const core::IpAddress& address, std::uint16_t port);

// A UDP socket of the address's family, bound to any local address and connected to the address;
// `host` names it in errors.
[[nodiscard]] std::expected<UdpSocket, PlatformError> connect_udp(const HostAddress& target,
                                                                  std::string_view host);

// Sends one datagram to the connected peer.
[[nodiscard]] std::expected<void, PlatformError> send_datagram(const UdpSocket& socket,
                                                               std::string_view bytes);

// Waits until `until` for a datagram and reads it into the buffer: its size; none when nothing
// came in time. A peer whose port is closed is a ConnectionRefused error.
[[nodiscard]] std::expected<std::optional<std::size_t>, PlatformError> receive_datagram(
    const UdpSocket& socket, std::span<char> buffer, A2sDeadline until);

}  // namespace kovra::platform
