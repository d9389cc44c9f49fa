/*
 * Keeps the list of host routes the launcher holds and converts it to and from JSON text. Reading
 * goes through StoredRoutes, whose addresses are plain text, and then parses each address; writing
 * takes the same way back. After a change has been tried, note_route_change brings the list in
 * line with its outcome. own_route_in_view matches the list against the routing table, and its
 * result is what find_direct_path takes as own_route.
 */
#include "core/network/vpn_route_record.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <variant>

#include "core/json/declare.h"
#include "core/json/json.h"

namespace kovra::core {

namespace {

// The file's own shape: addresses as text, on-link as a null gateway.
struct StoredRoute {
  std::string to;
  std::uint32_t if_index = 0;
  std::optional<std::string> gateway;
  bool operator==(const StoredRoute&) const = default;
};

struct StoredRoutes {
  std::vector<StoredRoute> routes;
  bool operator==(const StoredRoutes&) const = default;
};

const auto& describe(json::Tag<StoredRoute>) {
  static const auto d =
      json::record<StoredRoute>("StoredRoute", json::required("to", &StoredRoute::to),
                                json::required("if_index", &StoredRoute::if_index),
                                json::optional("gateway", &StoredRoute::gateway));
  return d;
}

const auto& describe(json::Tag<StoredRoutes>) {
  static const auto d = json::record<StoredRoutes>(
      "StoredRoutes",
      json::with_default("routes", &StoredRoutes::routes, std::vector<StoredRoute>{}));
  return d;
}

constexpr Ipv4Address kOnLink{};

// Nothing counts as success as well as Done: both leave the record to be updated as the change
// intended.
bool went_through(const AdminOutcome& outcome) {
  return std::holds_alternative<AdminOutcome::Done>(outcome.value) ||
         std::holds_alternative<AdminOutcome::Nothing>(outcome.value);
}

// Sets changed only when it adds an entry and never clears it, so a caller can pass in the result
// of an earlier step.
void remember(RouteRecord& record, const RecordedRoute& route, bool& changed) {
  if (std::ranges::find(record, route) == record.end()) {
    record.push_back(route);
    changed = true;
  }
}

}  // namespace

std::expected<RouteRecord, std::string> route_record_from_bytes(std::string_view bytes) {
  auto stored = json::from_text<StoredRoutes>(bytes);
  if (!stored)
    return std::unexpected(stored.error().to_string());
  RouteRecord out;
  for (const StoredRoute& route : stored->routes) {
    const auto to = parse_ipv4(route.to);
    // A missing gateway means on-link and becomes the zero address; a gateway that is present but
    // unreadable stays empty and is refused below.
    const auto gateway = route.gateway ? parse_ipv4(*route.gateway) : kOnLink;
    // One bad address rejects the whole record, so a caller never gets a partly read list.
    if (!to || !gateway)
      return std::unexpected("a route address is not a dotted IPv4 address");
    out.push_back(RecordedRoute{*to, Hop{route.if_index, *gateway}});
  }
  return out;
}

std::string serialize_route_record(const RouteRecord& record) {
  StoredRoutes stored;
  for (const RecordedRoute& route : record) {
    std::optional<std::string> gateway;
    if (route.hop.gateway != kOnLink)
      gateway = route.hop.gateway.to_string();
    stored.routes.push_back(StoredRoute{route.to.to_string(), route.hop.if_index, gateway});
  }
  return json::to_indented(stored);
}

// Only the first host route outside the VPN is compared. If that one is not recorded the result is
// none, even when a recorded route to the address follows it in the table.
std::optional<Hop> own_route_in_view(const RouteRecord& record, const RouteView& view,
                                     const Ipv4Address& address) {
  const auto existing = direct_host_route(view, address);
  if (!existing || std::ranges::find(record, RecordedRoute{address, *existing}) == record.end())
    return std::nullopt;
  return existing;
}

bool note_route_change(RouteRecord& record, const RouteChange& change,
                       const AdminOutcome& outcome) {
  bool changed = false;
  if (const auto* del = std::get_if<RouteChange::Delete>(&change.value)) {
    // After any other outcome the route may still be in place, so it stays recorded and can be
    // taken away later.
    if (went_through(outcome))
      changed = forget_route(record, RecordedRoute{del->to, del->hop});
    return changed;
  }
  // An Unfinished change may have put the route in place. Recording it keeps the launcher able to
  // recognise the route as its own; otherwise it would pass for the user's.
  const bool may_hold =
      went_through(outcome) || std::holds_alternative<AdminOutcome::Unfinished>(outcome.value);
  if (!may_hold)
    return false;
  if (const auto* replace = std::get_if<RouteChange::Replace>(&change.value)) {
    changed = forget_route(record, RecordedRoute{replace->to, replace->old_hop});
    // Even if the new hop was already recorded, changed keeps the result of forgetting the old
    // one.
    remember(record, RecordedRoute{replace->to, replace->new_hop}, changed);
    return changed;
  }
  const auto& add = std::get<RouteChange::Add>(change.value);
  remember(record, RecordedRoute{add.to, add.hop}, changed);
  return changed;
}

// Erases every equal entry, so duplicates that came from a stored file go together.
bool forget_route(RouteRecord& record, const RecordedRoute& route) {
  const auto erased = std::erase(record, route);
  return erased > 0;
}

}  // namespace kovra::core
