#include "runtime/launch/vpn_route.h"

#include "core/json/log_form.h"
#include "platform/storage/vpn_routes_file.h"
#include "platform/system/admin_actions.h"
#include "runtime/actions/admin_runs.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/coordinator/snapshot_publishing.h"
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

asio::awaitable<bool> answers_past_vpn(std::shared_ptr<Coordinator> c, core::Ipv4Address address,
                                       std::uint16_t port) {
  for (int i = 0; i < kProbesPastVpn; ++i) {
    auto probing = run_probe_past_vpn_job(c->env, c->platform, address.to_string(), port);
    const auto probe = co_await std::move(probing);
    if (probe && probe->answered) {
      co_return true;
    }
  }
  co_return false;
}

// After a change that did not help: the route goes again.
asio::awaitable<void> take_route_away(std::shared_ptr<Coordinator> c, core::RouteRecord record,
                                      core::Ipv4Address address, core::Hop hop,
                                      core::BypassLeftReason reason) {
  auto removing = change_own_route(c, std::move(record),
                                   core::RouteChange{core::RouteChange::Delete{address, hop}});
  const RecordedChange removal = co_await std::move(removing);
  if (went_through(removal.outcome)) {
    const std::string_view why = reason == core::BypassLeftReason::NoAnswerPastVpn
                                     ? "no answer past the VPN"
                                     : "still in the tunnel";
    set_vpn_bypass_status(*c, VpnBypass::Blocked,
                          fmt::format("{}: {}, route taken away", address.to_string(), why));
    co_return;
  }
  set_vpn_bypass_status(*c, VpnBypass::Failed,
                        core::vpn_bypass_left_in_place_message(address, reason, removal.outcome));
}

// No change planned: says whether a route past the VPN is there already.
void note_unchanged(Coordinator& c, const core::RouteView& view, core::Ipv4Address address) {
  const std::string dotted = address.to_string();
  if (!core::direct_host_route(view, address)) {
    set_vpn_bypass_status(c, VpnBypass::NotNeeded, dotted + ": not through a VPN");
  } else if (core::default_route_is_tunnel(view)) {
    set_vpn_bypass_status(c, VpnBypass::Blocked,
                          dotted + ": route held, traffic still in the tunnel");
  } else {
    set_vpn_bypass_status(c, VpnBypass::Past, dotted + ": route held");
  }
}

}  // namespace

asio::awaitable<std::optional<core::Ipv4Address>> resolve_ipv4(
    std::shared_ptr<Coordinator> coordinator, std::string target) {
  if (auto literal = core::parse_ipv4(target)) {
    co_return literal;
  }
  auto resolving = run_resolve_ipv4_job(coordinator->env, coordinator->platform, std::move(target));
  auto resolved = co_await std::move(resolving);
  if (!resolved) {
    co_return std::nullopt;
  }
  co_return *resolved;
}

asio::awaitable<std::optional<core::RouteView>> look_up_route(
    std::shared_ptr<Coordinator> coordinator, core::Ipv4Address address) {
  auto reading = run_route_view_job(coordinator->env, coordinator->platform, address);
  auto view = co_await std::move(reading);
  if (!view) {
    co_return std::nullopt;
  }
  co_return std::move(*view);
}

asio::awaitable<AdminOutcome> change_route_as_admin(std::shared_ptr<Coordinator> coordinator,
                                                    core::RouteChange change) {
  auto admin = begin_admin_action();
  if (!admin) {
    co_return AdminOutcome{AdminOutcome::Failed{std::move(admin.error())}};
  }
  auto changing = run_route_change_job(coordinator->env, coordinator->platform, std::move(change));
  auto result = co_await std::move(changing);
  AdminOutcome outcome = admin_outcome_of(result);
  release_admin_flag(*coordinator, std::move(*admin), result);
  co_return outcome;
}

asio::awaitable<core::RouteRecord> read_route_record(std::shared_ptr<Coordinator> coordinator) {
  auto reading = async::run_job(coordinator->pool(), [ctx = coordinator->platform] {
    return platform::read_vpn_routes(ctx->data_dir());
  });
  auto read = co_await std::move(reading);
  if (!read) {
    co_return core::RouteRecord{};
  }
  if (!*read) {
    coordinator->log_line(
        fmt::format("vpn bypass: route record unreadable, taken as empty: {}", read->error().text));
    co_return core::RouteRecord{};
  }
  co_return std::move(**read);
}

asio::awaitable<void> save_route_record(std::shared_ptr<Coordinator> coordinator,
                                        core::RouteRecord record) {
  auto saving = async::run_job(coordinator->pool(), [c = coordinator, record = std::move(record)] {
    return platform::save_vpn_routes(c->context().data_dir(), record, c->wall());
  });
  auto saved = co_await std::move(saving);
  if (!saved) {
    coordinator->log_line(fmt::format("vpn bypass: route record not written: {}", saved.error()));
  } else if (!*saved) {
    coordinator->log_line(
        fmt::format("vpn bypass: route record not written: {}", saved->error().text));
  }
}

asio::awaitable<RecordedChange> change_own_route(std::shared_ptr<Coordinator> coordinator,
                                                 core::RouteRecord record,
                                                 core::RouteChange change) {
  auto changing = change_route_as_admin(coordinator, change);
  core::AdminOutcome outcome = co_await std::move(changing);
  RecordedChange out;
  out.outcome = std::move(outcome);
  out.record = std::move(record);
  if (core::note_route_change(out.record, change, out.outcome)) {
    auto saving = save_route_record(coordinator, out.record);
    co_await std::move(saving);
  }
  co_return out;
}

void set_vpn_bypass_status(Coordinator& coordinator, core::VpnBypass status,
                           std::string_view text) {
  coordinator.with_state([&](CoordinatorState& s) { s.network.vpn_bypass_state = status; });
  coordinator.log_line(fmt::format("vpn bypass: {}", text));
  publish_snapshot(coordinator);
}

asio::awaitable<void> vpn_route_step(std::shared_ptr<Coordinator> c, std::string target,
                                     std::uint16_t query_port) {
  auto resolving = resolve_ipv4(c, target);
  const std::optional<core::Ipv4Address> address = co_await std::move(resolving);
  if (!address) {
    set_vpn_bypass_status(*c, VpnBypass::Failed, fmt::format("{} has no IPv4 address", target));
    co_return;
  }
  const std::string dotted = address->to_string();
  auto reading = look_up_route(c, *address);
  const std::optional<core::RouteView> view = co_await std::move(reading);
  if (!view) {
    set_vpn_bypass_status(*c, VpnBypass::Failed, "the routing table could not be read");
    co_return;
  }
  auto recalling = read_route_record(c);
  core::RouteRecord record = co_await std::move(recalling);
  const core::BypassPlan plan =
      core::find_direct_path(*view, *address, core::own_route_in_view(record, *view, *address));
  if (std::holds_alternative<core::BypassPlan::NoDirectPath>(plan.value)) {
    set_vpn_bypass_status(*c, VpnBypass::NoDirectPath,
                          fmt::format("{}: no network past the VPN", dotted));
    co_return;
  }
  if (std::holds_alternative<core::BypassPlan::Nothing>(plan.value)) {
    note_unchanged(*c, *view, *address);
    co_return;
  }
  const auto& change = std::get<core::RouteChange>(plan.value);
  // The hop the route will use once the change is made.
  const core::Hop hop = *core::added_route(change);
  auto changing = change_own_route(c, std::move(record), change);
  RecordedChange changed = co_await std::move(changing);
  const AdminOutcome& outcome = changed.outcome;
  if (std::holds_alternative<AdminOutcome::Declined>(outcome.value)) {
    set_vpn_bypass_status(*c, VpnBypass::Declined, fmt::format("{}: declined", dotted));
    co_return;
  }
  if (!went_through(outcome)) {
    set_vpn_bypass_status(*c, VpnBypass::Failed,
                          core::vpn_bypass_route_failed_message(*address, change, outcome));
    co_return;
  }

  auto rereading = look_up_route(c, *address);
  const std::optional<core::RouteView> after = co_await std::move(rereading);
  if (!after || core::default_route_is_tunnel(*after)) {
    auto removing = take_route_away(c, std::move(changed.record), *address, hop,
                                    core::BypassLeftReason::StillInTunnel);
    co_await std::move(removing);
    co_return;
  }
  auto probing = answers_past_vpn(c, *address, query_port);
  const bool answered = co_await std::move(probing);
  if (answered) {
    set_vpn_bypass_status(*c, VpnBypass::Past, core::vpn_bypass_past_message(*address, hop));
    co_return;
  }
  auto removing = take_route_away(c, std::move(changed.record), *address, hop,
                                  core::BypassLeftReason::NoAnswerPastVpn);
  co_await std::move(removing);
}

}  // namespace kovra::runtime
