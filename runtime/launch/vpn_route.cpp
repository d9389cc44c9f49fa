#include "runtime/launch/vpn_route.h"

#include "core/json/log_form.h"
#include "platform/context/admin_actions.h"
#include "platform/storage/vpn_routes_file.h"
#include "runtime/actions/admin_runs.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/ops/blocking_jobs.h"

#include <fmt/format.h>

#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

using core::AdminOutcome;
using core::VpnBypass;

constexpr int kProbesPastVpn = 3;

bool went_through(const AdminOutcome& outcome) {
  return std::holds_alternative<AdminOutcome::Done>(outcome.value) ||
         std::holds_alternative<AdminOutcome::Nothing>(outcome.value);
}

asio::awaitable<bool> answers_past_vpn(VpnPort vpn, core::Ipv4Address address, std::uint16_t port) {
  for (int i = 0; i < kProbesPastVpn; ++i) {
    auto probing = run_probe_past_vpn_job(vpn.env(), vpn.platform(), address.to_string(), port);
    const auto probe = co_await std::move(probing);
    if (probe && probe->answered) {
      co_return true;
    }
  }
  co_return false;
}

// After a change that did not help: the route goes again.
asio::awaitable<void> take_route_away(VpnPort port, core::RouteRecord record,
                                      core::Ipv4Address address, core::Hop hop,
                                      core::BypassLeftReason reason) {
  auto removing = change_own_route(port, std::move(record),
                                   core::RouteChange{core::RouteChange::Delete{address, hop}});
  const RecordedChange removal = co_await std::move(removing);
  if (went_through(removal.outcome)) {
    const std::string_view why = reason == core::BypassLeftReason::NoAnswerPastVpn
                                     ? "no answer past the VPN"
                                     : "still in the tunnel";
    set_vpn_bypass_status(port, VpnBypass::Blocked,
                          fmt::format("{}: {}, route taken away", address.to_string(), why));
    co_return;
  }
  set_vpn_bypass_status(port, VpnBypass::Failed,
                        core::vpn_bypass_left_in_place_message(address, reason, removal.outcome));
}

// No change planned: says whether a route past the VPN is there already.
void note_unchanged(const VpnPort& port, const core::RouteView& view, core::Ipv4Address address) {
  const std::string dotted = address.to_string();
  if (!core::direct_host_route(view, address)) {
    set_vpn_bypass_status(port, VpnBypass::NotNeeded, dotted + ": not through a VPN");
  } else if (core::default_route_is_tunnel(view)) {
    set_vpn_bypass_status(port, VpnBypass::Blocked,
                          dotted + ": route held, traffic still in the tunnel");
  } else {
    set_vpn_bypass_status(port, VpnBypass::Past, dotted + ": route held");
  }
}

}  // namespace

asio::awaitable<std::optional<core::Ipv4Address>> resolve_ipv4(VpnPort port, std::string target) {
  if (auto literal = core::parse_ipv4(target)) {
    co_return literal;
  }
  auto resolving = run_resolve_ipv4_job(port.env(), port.platform(), std::move(target));
  auto resolved = co_await std::move(resolving);
  if (!resolved) {
    co_return std::nullopt;
  }
  co_return *resolved;
}

asio::awaitable<std::optional<core::RouteView>> look_up_route(VpnPort port,
                                                              core::Ipv4Address address) {
  auto reading = run_route_view_job(port.env(), port.platform(), address);
  auto view = co_await std::move(reading);
  if (!view) {
    co_return std::nullopt;
  }
  co_return std::move(*view);
}

asio::awaitable<AdminOutcome> change_route_as_admin(VpnPort port, core::RouteChange change) {
  auto admin = begin_admin_action();
  if (!admin) {
    co_return AdminOutcome{AdminOutcome::Failed{std::move(admin.error())}};
  }
  auto changing = run_route_change_job(port.env(), port.platform(), std::move(change));
  auto result = co_await std::move(changing);
  AdminOutcome outcome = admin_outcome_of(result);
  release_admin_flag(port.env().pool, std::move(*admin), result);
  co_return outcome;
}

asio::awaitable<core::RouteRecord> read_route_record(VpnPort port) {
  auto reading = async::run_job(port.env().pool, [ctx = port.platform()] {
    return platform::read_vpn_routes(ctx->data_dir());
  });
  auto read = co_await std::move(reading);
  if (!read) {
    co_return core::RouteRecord{};
  }
  if (!*read) {
    port.log_line(
        fmt::format("vpn bypass: route record unreadable, taken as empty: {}", read->error().text));
    co_return core::RouteRecord{};
  }
  co_return std::move(**read);
}

asio::awaitable<void> save_route_record(VpnPort port, core::RouteRecord record) {
  auto saving = async::run_job(port.env().pool, [port, record = std::move(record)] {
    return platform::save_vpn_routes(port.context().data_dir(), record, port.wall());
  });
  auto saved = co_await std::move(saving);
  if (!saved) {
    port.log_line(fmt::format("vpn bypass: route record not written: {}", saved.error()));
  } else if (!*saved) {
    port.log_line(fmt::format("vpn bypass: route record not written: {}", saved->error().text));
  }
}

asio::awaitable<RecordedChange> change_own_route(VpnPort port, core::RouteRecord record,
                                                 core::RouteChange change) {
  auto changing = change_route_as_admin(port, change);
  core::AdminOutcome outcome = co_await std::move(changing);
  RecordedChange out;
  out.outcome = std::move(outcome);
  out.record = std::move(record);
  if (core::note_route_change(out.record, change, out.outcome)) {
    auto saving = save_route_record(port, out.record);
    co_await std::move(saving);
  }
  co_return out;
}

void set_vpn_bypass_status(const VpnPort& port, core::VpnBypass status, std::string_view text) {
  port.with_areas([&](const VpnAreas& areas) { areas.network.vpn_bypass_state = status; });
  port.log_line(fmt::format("vpn bypass: {}", text));
  port.publish();
}

asio::awaitable<void> vpn_route_step(VpnPort port, std::string target, std::uint16_t query_port) {
  auto resolving = resolve_ipv4(port, target);
  const std::optional<core::Ipv4Address> address = co_await std::move(resolving);
  if (!address) {
    set_vpn_bypass_status(port, VpnBypass::Failed, fmt::format("{} has no IPv4 address", target));
    co_return;
  }
  const std::string dotted = address->to_string();
  auto reading = look_up_route(port, *address);
  const std::optional<core::RouteView> view = co_await std::move(reading);
  if (!view) {
    set_vpn_bypass_status(port, VpnBypass::Failed, "the routing table could not be read");
    co_return;
  }
  auto recalling = read_route_record(port);
  core::RouteRecord record = co_await std::move(recalling);
  const core::BypassPlan plan =
      core::find_direct_path(*view, *address, core::own_route_in_view(record, *view, *address));
  if (std::holds_alternative<core::BypassPlan::NoDirectPath>(plan.value)) {
    set_vpn_bypass_status(port, VpnBypass::NoDirectPath,
                          fmt::format("{}: no network past the VPN", dotted));
    co_return;
  }
  if (std::holds_alternative<core::BypassPlan::Nothing>(plan.value)) {
    note_unchanged(port, *view, *address);
    co_return;
  }
  const auto& change = std::get<core::RouteChange>(plan.value);
  // The hop the route will use once the change is made.
  const core::Hop hop = *core::added_route(change);
  auto changing = change_own_route(port, std::move(record), change);
  RecordedChange changed = co_await std::move(changing);
  const AdminOutcome& outcome = changed.outcome;
  if (std::holds_alternative<AdminOutcome::Declined>(outcome.value)) {
    set_vpn_bypass_status(port, VpnBypass::Declined, fmt::format("{}: declined", dotted));
    co_return;
  }
  if (!went_through(outcome)) {
    set_vpn_bypass_status(port, VpnBypass::Failed,
                          core::vpn_bypass_route_failed_message(*address, change, outcome));
    co_return;
  }

  auto rereading = look_up_route(port, *address);
  const std::optional<core::RouteView> after = co_await std::move(rereading);
  if (!after || core::default_route_is_tunnel(*after)) {
    auto removing = take_route_away(port, std::move(changed.record), *address, hop,
                                    core::BypassLeftReason::StillInTunnel);
    co_await std::move(removing);
    co_return;
  }
  auto probing = answers_past_vpn(port, *address, query_port);
  const bool answered = co_await std::move(probing);
  if (answered) {
    set_vpn_bypass_status(port, VpnBypass::Past, core::vpn_bypass_past_message(*address, hop));
    co_return;
  }
  auto removing = take_route_away(port, std::move(changed.record), *address, hop,
                                  core::BypassLeftReason::NoAnswerPastVpn);
  co_await std::move(removing);
}

}  // namespace kovra::runtime
