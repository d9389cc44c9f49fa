#pragma once

// The VPN bypass: a host route (prefix length 32) to the game server's IPv4 address on a network
// path outside the VPN, so that only the game's traffic leaves the tunnel. These rules decide the
// change from a view of the routing table and write the netsh arguments for it.
//
// A host route that the launcher did not add is the user's: it is never planned away or
// replaced. The caller tells the rules which route to the address the launcher itself added (and
// has not taken away yet); only that one may be replaced or deleted.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/encoding/ipv4.h"
#include "core/snapshot/internal_states.h"

namespace kovra::core {

// One IPv4 route of interest: a host route to the destination, or a default route. A gateway of
// 0.0.0.0 is an on-link route, and so is a Hop's.
struct RouteRow {
  Ipv4Address destination;
  std::uint8_t prefix_len = 0;
  std::uint32_t if_index = 0;
  Ipv4Address next_hop;
  std::uint32_t metric = 0;  // route plus interface metric; all ones when unknown

  bool operator==(const RouteRow&) const = default;
};

struct RouteInterface {
  std::uint32_t if_index = 0;
  bool is_vpn = false;

  bool operator==(const RouteInterface&) const = default;
};

// Everything about reaching one destination: its host routes and the default routes in table
// order, the adapters that are up, and the interface Windows would pick.
struct RouteView {
  std::vector<RouteRow> routes;
  std::vector<RouteInterface> interfaces;
  bool best_found = false;
  std::uint32_t best_if_index = 0;

  bool operator==(const RouteView&) const = default;
};

// What to change for one server address.
struct BypassPlan {
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  struct NoDirectPath {  // the traffic goes into a tunnel and no default route avoids it
    bool operator==(const NoDirectPath&) const = default;
  };

  using Case = std::variant<RouteChange, Nothing, NoDirectPath>;
  Case value;

  BypassPlan() = default;
  template <CaseOf<Case> C>
  BypassPlan(C&& c) : value(std::forward<C>(c)) {}

  bool operator==(const BypassPlan&) const = default;
};

// The plan for `address`. `own_route` is the host route to it that the launcher added earlier
// and still holds; a host route outside the VPN that is not that one belongs to the user and
// makes the plan Nothing. Never plans a Delete.
[[nodiscard]] BypassPlan find_direct_path(const RouteView& view, const Ipv4Address& address,
                                          const std::optional<Hop>& own_route);

// The route that a change adds (the launcher then holds it); none for a Delete.
[[nodiscard]] std::optional<Hop> added_route(const RouteChange& change);

// Taking the launcher's own route away: a Delete when the view still holds exactly that host
// route, none otherwise (gone already, or only other routes to the address are left).
[[nodiscard]] std::optional<RouteChange> bypass_removal(const RouteView& view,
                                                        const Ipv4Address& address,
                                                        const Hop& own_route);

// The first host route to `address` through a listed adapter that is not a VPN.
[[nodiscard]] std::optional<Hop> direct_host_route(const RouteView& view,
                                                   const Ipv4Address& address);

// Whether Windows' best interface for the address is a VPN adapter.
[[nodiscard]] bool default_route_is_tunnel(const RouteView& view);

enum class RouteVerb : std::uint8_t { Add, Delete };

// netsh's arguments for one host route: interface ipv4 {add|delete} route prefix={address}/32
// interface={index} [nexthop={gateway}] store=active. Built from typed values only.
[[nodiscard]] std::vector<std::string> route_command(RouteVerb verb, const Ipv4Address& address,
                                                     const Hop& hop);

// One command for Add and Delete; the delete then the add for Replace.
[[nodiscard]] std::vector<std::vector<std::string>> bypass_route_commands(
    const RouteChange& change);

}  // namespace kovra::core
