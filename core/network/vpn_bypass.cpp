/*
 * Decides how one server address gets a route outside the VPN and turns that decision into netsh
 * arguments. find_direct_path looks first for a host route outside the VPN, then at whether the
 * best interface is a tunnel, and takes the new hop from the best default route outside it.
 * bypass_route_commands writes the resulting change as one or two commands. The functions work on
 * the view they are given and run nothing themselves.
 */
#include "core/network/vpn_bypass.h"

#include <algorithm>

namespace kovra::core {

namespace {

constexpr Ipv4Address kAnyAddress{};

enum class Side : std::uint8_t { Outside, Inside, Unlisted };

// Unlisted is kept apart from the other two so that an interface missing from the view counts
// neither as a direct path nor as a tunnel.
Side side_of(const RouteView& view, std::uint32_t if_index) {
  const auto it = std::find_if(view.interfaces.begin(), view.interfaces.end(),
                               [&](const RouteInterface& i) { return i.if_index == if_index; });
  if (it == view.interfaces.end())
    return Side::Unlisted;
  return it->is_vpn ? Side::Inside : Side::Outside;
}

Hop hop_of(const RouteRow& row) {
  return Hop{row.if_index, row.next_hop};
}

bool is_host_route_to(const RouteRow& row, const Ipv4Address& address) {
  return row.prefix_len == 32 && row.destination == address;
}

std::optional<Hop> direct_default_route(const RouteView& view) {
  const RouteRow* best = nullptr;
  for (const auto& row : view.routes) {
    if (row.prefix_len != 0 || row.destination != kAnyAddress ||
        side_of(view, row.if_index) != Side::Outside) {
      continue;
    }
    // The lowest metric wins, then the lowest interface index: metrics 25 on interface 9 and 25 on
    // interface 4 give interface 4. An unknown metric is all ones and so loses to any known one.
    if (best == nullptr || row.metric < best->metric ||
        (row.metric == best->metric && row.if_index < best->if_index)) {
      best = &row;
    }
  }
  if (best == nullptr)
    return std::nullopt;
  return hop_of(*best);
}

}  // namespace

BypassPlan find_direct_path(const RouteView& view, const Ipv4Address& address,
                            const std::optional<Hop>& own_route) {
  const auto direct = direct_default_route(view);
  const auto existing = direct_host_route(view, address);
  if (existing) {
    // Without an own_route the comparison is unequal too, so a host route nobody claims is left
    // alone.
    if (existing != own_route)
      return BypassPlan::Nothing{};  // the user's own route: theirs to keep
    if (!direct)
      return BypassPlan::NoDirectPath{};
    // The launcher's route already uses the current direct hop; a Replace would delete and add the
    // same route.
    if (*existing == *direct)
      return BypassPlan::Nothing{};
    return RouteChange{RouteChange::Replace{address, *existing, *direct}};
  }
  if (default_route_is_tunnel(view)) {
    if (!direct)
      return BypassPlan::NoDirectPath{};
    return RouteChange{RouteChange::Add{address, *direct}};
  }
  return BypassPlan::Nothing{};
}

std::optional<Hop> added_route(const RouteChange& change) {
  if (const auto* add = std::get_if<RouteChange::Add>(&change.value))
    return add->hop;
  if (const auto* replace = std::get_if<RouteChange::Replace>(&change.value))
    return replace->new_hop;
  return std::nullopt;
}

// Interface and gateway must both match, so a route to the same address through another hop is not
// deleted. The adapter's side is not asked for here.
std::optional<RouteChange> bypass_removal(const RouteView& view, const Ipv4Address& address,
                                          const Hop& own_route) {
  const bool present = std::any_of(view.routes.begin(), view.routes.end(), [&](const RouteRow& r) {
    return is_host_route_to(r, address) && hop_of(r) == own_route;
  });
  if (!present)
    return std::nullopt;
  return RouteChange::Delete{address, own_route};
}

std::optional<Hop> direct_host_route(const RouteView& view, const Ipv4Address& address) {
  for (const auto& row : view.routes) {
    if (is_host_route_to(row, address) && side_of(view, row.if_index) == Side::Outside)
      return hop_of(row);
  }
  return std::nullopt;
}

bool default_route_is_tunnel(const RouteView& view) {
  return view.best_found && side_of(view, view.best_if_index) == Side::Inside;
}

std::vector<std::string> route_command(RouteVerb verb, const Ipv4Address& address, const Hop& hop) {
  std::vector<std::string> args = {
      "interface",
      "ipv4",
      verb == RouteVerb::Add ? "add" : "delete",
      "route",
      "prefix=" + address.to_string() + "/32",
      "interface=" + std::to_string(hop.if_index),
  };
  if (hop.gateway != kAnyAddress)
    args.push_back("nexthop=" + hop.gateway.to_string());
  // The active store lasts until the next restart, so the route does not become persistent.
  args.emplace_back("store=active");
  return args;
}

std::vector<std::vector<std::string>> bypass_route_commands(const RouteChange& change) {
  if (const auto* add = std::get_if<RouteChange::Add>(&change.value))
    return {route_command(RouteVerb::Add, add->to, add->hop)};
  if (const auto* del = std::get_if<RouteChange::Delete>(&change.value))
    return {route_command(RouteVerb::Delete, del->to, del->hop)};
  const auto& replace = std::get<RouteChange::Replace>(change.value);
  // The order matters: the old route goes before the new one to the same prefix is added.
  return {route_command(RouteVerb::Delete, replace.to, replace.old_hop),
          route_command(RouteVerb::Add, replace.to, replace.new_hop)};
}

}  // namespace kovra::core
