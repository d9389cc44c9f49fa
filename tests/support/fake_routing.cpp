#include "tests/support/fake_routing.h"

#include "core/encoding/ipv4.h"
#include "tests/support/ipv4.h"

#include <fmt/format.h>

#include <algorithm>

namespace kovra::test {

namespace {

std::string value_of(std::string_view arguments, std::string_view key) {
  const auto at = arguments.find(key);
  if (at == std::string_view::npos) {
    return {};
  }
  const auto begin = at + key.size();
  const auto end = arguments.find(' ', begin);
  return std::string(arguments.substr(begin, end - begin));
}

}  // namespace

FakeRouting::FakeRouting(FakeOs& os) : os_(os) {
  os_.elevation->on_run = [this](const ElevatedCall& call) -> platform::ElevatedRun {
    const std::size_t n = runs_.size();
    runs_.push_back(call.arguments);
    std::optional<Run> scripted = script ? script(n, call.arguments) : std::nullopt;
    if (!scripted || scripted->applied) {
      apply(call.arguments);
    }
    return scripted ? scripted->run : platform::ElevatedRun{platform::ElevatedRun::Exited{0}};
  };
}

FakeRouting& FakeRouting::clear() {
  os_.ip_helper->adapter_list.emplace();
  os_.ip_helper->route_table.emplace();
  os_.ip_helper->metrics.clear();
  os_.ip_helper->best.clear();
  return *this;
}

FakeRouting& FakeRouting::ethernet(std::uint32_t if_index, std::uint32_t metric) {
  os_.ip_helper->adapter_list->push_back(
      platform::AdapterInfo{fmt::format("Ethernet {}", if_index), "Intel(R) Ethernet Connection",
                            if_index, platform::kIfTypeEthernet, true});
  os_.ip_helper->metrics[if_index] = metric;
  return *this;
}

FakeRouting& FakeRouting::vpn(std::uint32_t if_index, std::uint32_t metric) {
  os_.ip_helper->adapter_list->push_back(platform::AdapterInfo{fmt::format("wg{}", if_index),
                                                               "WireGuard Tunnel", if_index,
                                                               platform::kIfTypeEthernet, true});
  os_.ip_helper->metrics[if_index] = metric;
  return *this;
}

FakeRouting& FakeRouting::default_route(std::uint32_t if_index, std::string_view gateway,
                                        std::uint32_t metric) {
  os_.ip_helper->route_table->push_back(
      platform::RouteEntry{core::Ipv4Address{}, 0, if_index, ip(gateway), metric, true});
  return *this;
}

FakeRouting& FakeRouting::host_route(std::string_view to, std::uint32_t if_index,
                                     std::string_view gateway) {
  os_.ip_helper->route_table->push_back(
      platform::RouteEntry{ip(to), 32, if_index, ip(gateway), 5, true});
  return *this;
}

FakeRouting& FakeRouting::picks(std::string_view address, std::uint32_t if_index) {
  os_.ip_helper->best[std::string(address)] = if_index;
  return *this;
}

std::vector<std::string> FakeRouting::host_routes(std::string_view to) const {
  std::vector<std::string> out;
  for (const auto& entry : *os_.ip_helper->route_table) {
    if (entry.prefix_len == 32 && entry.destination == ip(to)) {
      out.push_back(fmt::format("{} via {}", entry.if_index, entry.next_hop.to_string()));
    }
  }
  return out;
}

std::vector<std::string> FakeRouting::runs() const {
  return runs_;
}

// "interface ipv4 add|delete route prefix=A/32 interface=N [nexthop=G] store=active"
void FakeRouting::apply(std::string_view arguments) {
  std::string prefix = value_of(arguments, "prefix=");
  if (!prefix.ends_with("/32")) {
    return;
  }
  prefix.resize(prefix.size() - 3);
  const core::Ipv4Address to = ip(prefix);
  const auto if_index = static_cast<std::uint32_t>(std::stoul(value_of(arguments, "interface=")));
  const std::string nexthop = value_of(arguments, "nexthop=");
  const core::Ipv4Address gateway = nexthop.empty() ? core::Ipv4Address{} : ip(nexthop);
  auto& table = *os_.ip_helper->route_table;
  const auto same = [&](const platform::RouteEntry& e) {
    return e.prefix_len == 32 && e.destination == to && e.if_index == if_index &&
           e.next_hop == gateway;
  };
  if (arguments.find(" delete route ") != std::string_view::npos) {
    std::erase_if(table, same);
    return;
  }
  if (std::ranges::none_of(table, same)) {
    table.push_back(platform::RouteEntry{to, 32, if_index, gateway, 5, true});
  }
  if (added_routes_take_traffic) {
    os_.ip_helper->best[prefix] = if_index;
  }
}

}  // namespace kovra::test
