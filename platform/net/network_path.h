#pragma once

// The network path to a game server: the adapters and which of them are VPNs, the routes to one
// address, the traced route and one interface's counters. Every call reads the system afresh
// through the seam and blocks; a fact that cannot be read is none.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/ip_address.h"
#include "core/network/link_summary.h"
#include "core/network/probes.h"
#include "core/network/vpn_bypass.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

// One adapter that is up and not a loopback.
struct AdapterRow {
  std::string name;  // the friendly name, or the description when that is empty
  std::uint32_t if_index = 0;
  bool is_vpn = false;

  friend bool operator==(const AdapterRow&, const AdapterRow&) = default;
};

// A VPN or tunnel adapter by its description and interface type; the transition tunnels of IPv6
// are never VPNs.
[[nodiscard]] bool is_vpn_adapter(std::string_view description, std::uint32_t if_type);

[[nodiscard]] std::optional<std::vector<AdapterRow>> list_network_adapters(const OsServices& os);
// Sorted by name; the one the system uses for an IPv4 address is marked best.
[[nodiscard]] std::optional<std::vector<core::NetworkAdapter>> adapters_with_best_interface(
    const OsServices& os, const std::optional<core::IpAddress>& address);
[[nodiscard]] std::optional<std::vector<core::NetworkAdapter>> adapters_for_host(
    const OsServices& os, const std::optional<std::string>& host);
[[nodiscard]] std::optional<core::RouteView> route_view(const OsServices& os,
                                                        const core::Ipv4Address& destination);
// An address literal as it is; otherwise the resolver's first IPv4 address, else its first one.
[[nodiscard]] std::optional<core::IpAddress> resolve_ipv4(const OsServices& os,
                                                          std::string_view host);
// The interface index in decimal.
[[nodiscard]] std::optional<std::string> best_interface_for_host(const OsServices& os,
                                                                 std::string_view host);

inline constexpr std::uint8_t kTraceMaxTtl = 20;

[[nodiscard]] core::TraceHop trace_hop(const OsServices& os, const core::Ipv4Address& destination,
                                       std::uint8_t ttl, std::uint32_t count,
                                       std::uint32_t timeout_ms);
// The hops up to the first that reached the destination, all of them when none did. Hops run in
// parallel, one thread each.
[[nodiscard]] std::vector<core::TraceHop> trace_route(const OsServices& os,
                                                      const core::Ipv4Address& destination,
                                                      std::uint8_t max_ttl);
[[nodiscard]] std::optional<std::vector<core::TraceHop>> trace_route_to_host(const OsServices& os,
                                                                             std::string_view host);

[[nodiscard]] std::optional<core::LinkSample> link_sample(const OsServices& os,
                                                          std::uint32_t if_index);
// The interface index as decimal text ("12" or "+12"); anything else gives none unread.
[[nodiscard]] std::optional<core::LinkSample> link_sample_of(const OsServices& os,
                                                             std::string_view if_index);

}  // namespace kovra::platform
