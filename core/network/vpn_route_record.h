#pragma once

// The host routes past the VPN that this launcher added and has not seen go again, kept in
// "state/vpn_routes.json". Only these routes are ever replaced or taken away: a /32 route the
// player or another program made is left alone, whatever interface it uses.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/ipv4.h"
#include "core/network/vpn_bypass.h"
#include "core/snapshot/internal_states.h"

namespace kovra::core {

inline constexpr std::string_view kVpnRoutesFile = "state/vpn_routes.json";

struct RecordedRoute {
  Ipv4Address to;
  Hop hop;  // a gateway of 0.0.0.0 is on-link

  bool operator==(const RecordedRoute&) const = default;
};

using RouteRecord = std::vector<RecordedRoute>;

// {"routes": [{"to": "10.0.0.1", "if_index": 7, "gateway": "192.168.1.1" or null}]}. A file whose
// addresses do not read as dotted IPv4 does not read at all: the text says why.
[[nodiscard]] std::expected<RouteRecord, std::string> route_record_from_bytes(
    std::string_view bytes);
// The indented form; a stored file adds one line feed.
[[nodiscard]] std::string serialize_route_record(const RouteRecord& record);

// The launcher's own route to `address` as the view shows it: the first host route outside the
// VPN when the record holds exactly that hop, none otherwise. What find_direct_path may change.
[[nodiscard]] std::optional<Hop> own_route_in_view(const RouteRecord& record, const RouteView& view,
                                                   const Ipv4Address& address);

// Keeps the record true after one elevated change: an Add or Replace that ended Done, Nothing or
// Unfinished (the route may well be in place) records its new hop, a Replace also forgets its old
// one; a Delete that ended Done or Nothing forgets its hop. Gives whether the record changed.
bool note_route_change(RouteRecord& record, const RouteChange& change, const AdminOutcome& outcome);

// Forgets one route; gives whether it was recorded.
bool forget_route(RouteRecord& record, const RecordedRoute& route);

}  // namespace kovra::core
