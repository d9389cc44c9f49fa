#pragma once

// The checkup's view of the path to the game server: statistics of the server queries, and the
// hop of the traced route where packet loss begins.

#include <cstdint>
#include <optional>
#include <span>

#include "core/network/probes.h"
#include "core/snapshot/checkup.h"

namespace kovra::core {

// One entry per query sent: its round trip in ms, or none when no answer came. None for an empty
// list. The typical round trip is the upper median; the spread is the slowest answer above it.
[[nodiscard]] std::optional<LinkStats> link_stats_from_pings(
    std::span<const std::optional<std::uint32_t>> round_trips);

struct LossStart {
  std::uint32_t hop = 0;  // 1-based
  LossPlace place = LossPlace::Home;

  bool operator==(const LossStart&) const = default;
};

// Where loss begins on a route that reached the server with loss; none when the route never
// reached it, reached it cleanly, or the lossy stretch is too short to blame a part of the path.
[[nodiscard]] std::optional<LossStart> loss_place(std::span<const TraceHop> trace);

// Private, link-local: addresses inside the player's own network.
[[nodiscard]] bool is_private_ipv4(const Ipv4Address& address);

}  // namespace kovra::core
