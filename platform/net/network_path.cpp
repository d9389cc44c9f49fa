#include "platform/net/network_path.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>

#include "core/encoding/decimal.h"
#include "core/records/text_ops.h"

namespace kovra::platform {

namespace {

bool contains_any(std::string_view text, std::span<const std::string_view> words) {
  return std::ranges::any_of(
      words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

constexpr std::array<std::string_view, 4> kTunnelWords = {"teredo", "isatap", "6to4", "ip-https"};
constexpr std::array<std::string_view, 22> kVpnWords = {
    "tap-windows", "tap-",       "wireguard", "wintun",    "openvpn",  "vpn",
    "radmin",      "zerotier",   "hamachi",   "tailscale", "nordlynx", "proton",
    "mullvad",     "anyconnect", "fortinet",  "softether", "outline",  "amnezia",
    "v2ray",       "xray",       "sing-box",  "hiddify"};
constexpr std::array<std::string_view, 4> kPppVpnWords = {"ikev2", "l2tp", "sstp", "pptp"};

const core::Ipv4Address kAnyAddress{};

std::optional<core::Ipv4Address> ipv4_of(const std::optional<core::IpAddress>& address) {
  if (!address)
    return std::nullopt;
  if (const auto* v4 = std::get_if<core::Ipv4Address>(&*address))
    return *v4;
  return std::nullopt;
}

}  // namespace

bool is_vpn_adapter(std::string_view description, std::uint32_t if_type) {
  const std::string lower = core::ascii_lower(description);
  if (contains_any(lower, kTunnelWords))
    return false;
  if (contains_any(lower, kVpnWords))
    return true;
  if (if_type == kIfTypeProprietaryVirtual)
    return true;
  if (if_type == kIfTypePpp)
    return contains_any(lower, kPppVpnWords);
  return false;
}

std::optional<std::vector<AdapterRow>> list_network_adapters(const OsServices& os) {
  auto adapters = os.ip_helper->adapters();
  if (!adapters)
    return std::nullopt;
  std::vector<AdapterRow> out;
  for (const AdapterInfo& adapter : *adapters) {
    if (adapter.if_type == kIfTypeLoopback || !adapter.up)
      continue;
    out.push_back(
        AdapterRow{adapter.friendly_name.empty() ? adapter.description : adapter.friendly_name,
                   adapter.if_index, is_vpn_adapter(adapter.description, adapter.if_type)});
  }
  return out;
}

std::optional<std::vector<core::NetworkAdapter>> adapters_with_best_interface(
    const OsServices& os, const std::optional<core::IpAddress>& address) {
  std::optional<std::uint32_t> best;
  if (auto v4 = ipv4_of(address))
    best = os.ip_helper->best_interface(*v4);
  auto rows = list_network_adapters(os);
  if (!rows)
    return std::nullopt;
  // Sorted by name, equal names kept in the system's order (stable_sort's buffer is deprecated).
  std::vector<std::size_t> order(rows->size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
    return std::tie((*rows)[a].name, a) < std::tie((*rows)[b].name, b);
  });
  std::vector<core::NetworkAdapter> out;
  out.reserve(rows->size());
  for (std::size_t i : order) {
    const AdapterRow& row = (*rows)[i];
    out.push_back(core::NetworkAdapter{row.name, row.is_vpn, best && *best == row.if_index});
  }
  return out;
}

std::optional<std::vector<core::NetworkAdapter>> adapters_for_host(
    const OsServices& os, const std::optional<std::string>& host) {
  std::optional<core::IpAddress> address;
  if (host)
    address = resolve_ipv4(os, *host);
  return adapters_with_best_interface(os, address);
}

std::optional<core::RouteView> route_view(const OsServices& os,
                                          const core::Ipv4Address& destination) {
  auto rows = list_network_adapters(os);
  if (!rows)
    return std::nullopt;
  core::RouteView view;
  for (const AdapterRow& row : *rows)
    view.interfaces.push_back(core::RouteInterface{row.if_index, row.is_vpn});
  auto table = os.ip_helper->routes();
  if (!table)
    return std::nullopt;
  for (const RouteEntry& entry : *table) {
    if (!entry.ipv4)
      continue;
    const bool host_route = entry.prefix_len == 32 && entry.destination == destination;
    const bool default_route = entry.prefix_len == 0 && entry.destination == kAnyAddress;
    if (!host_route && !default_route)
      continue;
    std::uint32_t metric = std::numeric_limits<std::uint32_t>::max();
    if (auto own = os.ip_helper->interface_metric(entry.if_index)) {
      const std::uint64_t sum = std::uint64_t{entry.route_metric} + *own;
      if (sum <= std::numeric_limits<std::uint32_t>::max())
        metric = static_cast<std::uint32_t>(sum);
    }
    view.routes.push_back(core::RouteRow{entry.destination, entry.prefix_len, entry.if_index,
                                         entry.next_hop, metric});
  }
  if (auto best = os.ip_helper->best_interface(destination)) {
    view.best_found = true;
    view.best_if_index = *best;
  }
  return view;
}

std::optional<core::IpAddress> resolve_ipv4(const OsServices& os, std::string_view host) {
  if (auto literal = core::parse_ip_address(host))
    return literal;
  auto answer = os.ip_helper->resolve(host);
  if (!answer || answer->empty())
    return std::nullopt;
  for (const core::IpAddress& address : *answer) {
    if (std::holds_alternative<core::Ipv4Address>(address))
      return address;
  }
  return answer->front();
}

std::optional<std::string> best_interface_for_host(const OsServices& os, std::string_view host) {
  auto v4 = ipv4_of(resolve_ipv4(os, host));
  if (!v4)
    return std::nullopt;
  auto best = os.ip_helper->best_interface(*v4);
  if (!best)
    return std::nullopt;
  return std::to_string(*best);
}

core::TraceHop trace_hop(const OsServices& os, const core::Ipv4Address& destination,
                         std::uint8_t ttl, std::uint32_t count, std::uint32_t timeout_ms) {
  core::TraceHop hop;
  auto handle = os.icmp->open();
  if (!handle)
    return hop;
  const std::string payload(32, 'D');
  for (std::uint32_t i = 0; i < count; ++i) {
    auto reply = handle->send(destination, ttl, payload, timeout_ms);
    if (!reply || (reply->status != kEchoSuccess && reply->status != kEchoTtlExpired))
      continue;
    ++hop.answered;
    hop.address = reply->from;
    if (reply->status == kEchoSuccess)
      hop.reached = true;
  }
  hop.sent = count;
  return hop;
}

std::vector<core::TraceHop> trace_route(const OsServices& os, const core::Ipv4Address& destination,
                                        std::uint8_t max_ttl) {
  std::vector<core::TraceHop> hops(max_ttl);
  std::size_t probed = max_ttl;
  std::vector<std::thread> threads;
  threads.reserve(max_ttl);
  for (std::uint8_t ttl = 1; ttl <= max_ttl && ttl != 0; ++ttl) {
    try {
      threads.emplace_back([&os, &destination, &hops, ttl] {
        hops[ttl - 1U] = trace_hop(os, destination, ttl, 4, 1000);
      });
    } catch (const std::system_error&) {
      // Without a thread for this hop the trace ends before it: no hop is reported unprobed.
      probed = ttl - 1U;
      break;
    }
  }
  for (std::thread& thread : threads)
    thread.join();
  hops.resize(probed);
  auto reached = std::ranges::find_if(hops, &core::TraceHop::reached);
  if (reached != hops.end())
    hops.erase(reached + 1, hops.end());
  return hops;
}

std::optional<std::vector<core::TraceHop>> trace_route_to_host(const OsServices& os,
                                                               std::string_view host) {
  auto v4 = ipv4_of(resolve_ipv4(os, host));
  if (!v4)
    return std::nullopt;
  return trace_route(os, *v4, kTraceMaxTtl);
}

std::optional<core::LinkSample> link_sample(const OsServices& os, std::uint32_t if_index) {
  auto counters = os.ip_helper->counters(if_index);
  if (!counters)
    return std::nullopt;
  core::LinkSample sample;
  sample.rx_bytes = counters->in_octets;
  sample.tx_bytes = counters->out_octets;
  sample.rx_bad =
      counters->in_discards > std::numeric_limits<std::uint64_t>::max() - counters->in_errors
          ? std::numeric_limits<std::uint64_t>::max()
          : counters->in_discards + counters->in_errors;
  if (counters->if_type == kIfTypeWifi) {
    if (auto quality = os.wlan->signal_quality(if_index))
      sample.signal = static_cast<std::uint8_t>(std::min<std::uint32_t>(*quality, 100));
  }
  return sample;
}

std::optional<core::LinkSample> link_sample_of(const OsServices& os, std::string_view if_index) {
  auto index = core::parse_plus_decimal(if_index, std::numeric_limits<std::uint32_t>::max());
  if (!index)
    return std::nullopt;
  return link_sample(os, static_cast<std::uint32_t>(*index));
}

}  // namespace kovra::platform
