#pragma once

// The route past the VPN: one host route for the server's IPv4 address through the ordinary
// network, so that the game's traffic leaves the tunnel. Used before a launch (the route step)
// and by the setting's switch (the look-ups and the elevated change). Every step runs on the
// blocking pool, one at a time; callers hold the coordinator's vpn_lock.

#include "core/encoding/ipv4.h"
#include "core/network/vpn_bypass.h"
#include "core/network/vpn_route_record.h"
#include "core/snapshot/entries.h"
#include "core/snapshot/internal_states.h"
#include "runtime/launch/vpn_port.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

// A dotted address as it is; else the first IPv4 address of the name's look-up. Every failure is
// none.
[[nodiscard]] asio::awaitable<std::optional<core::Ipv4Address>> resolve_ipv4(VpnPort port,
                                                                             std::string target);

// The routing facts for the address; none when any part of them could not be read.
[[nodiscard]] asio::awaitable<std::optional<core::RouteView>> look_up_route(
    VpnPort port, core::Ipv4Address address);

// One elevated route change, while no other elevated action runs. A change that was not seen to
// finish keeps the administrator flag until its process ends.
[[nodiscard]] asio::awaitable<core::AdminOutcome> change_route_as_admin(VpnPort port,
                                                                        core::RouteChange change);

// The routes this launcher added, read on the blocking pool. A record that cannot be read counts
// as empty (logged); the next save keeps the file aside. Callers hold vpn_lock, which guards the
// file.
[[nodiscard]] asio::awaitable<core::RouteRecord> read_route_record(VpnPort port);

// Stores the record on the blocking pool; a failure is logged and the caller goes on.
[[nodiscard]] asio::awaitable<void> save_route_record(VpnPort port, core::RouteRecord record);

struct RecordedChange {
  core::AdminOutcome outcome;
  core::RouteRecord record;  // as it stands after the change, stored when it moved
};

// change_route_as_admin, then the record brought in line with what the change did.
[[nodiscard]] asio::awaitable<RecordedChange> change_own_route(VpnPort port,
                                                               core::RouteRecord record,
                                                               core::RouteChange change);

// Stores the status, logs "vpn bypass: " and the text, publishes.
void set_vpn_bypass_status(const VpnPort& port, core::VpnBypass status, std::string_view text);

// Before a launch: holds a route past the VPN to `target` when one is needed and the server then
// answers through it, and records how that went as the status. Never fails the launch.
[[nodiscard]] asio::awaitable<void> vpn_route_step(VpnPort port, std::string target,
                                                   std::uint16_t query_port);

}  // namespace kovra::runtime
