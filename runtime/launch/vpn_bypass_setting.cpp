#include "runtime/launch/vpn_bypass_setting.h"

#include "core/network/vpn_bypass.h"
#include "runtime/coordinator/snapshot_publishing.h"
#include "runtime/launch/vpn_route.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// g++ 12 takes the coroutine frames' own operator delete for a mismatch with their operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace kovra::runtime {

namespace {

using core::AdminOutcome;
using core::Problem;

struct HeldRoute {
  core::Ipv4Address address;
  core::Hop hop;
};

// The selected server's address, then the relay's.
std::vector<std::string> bypass_addresses(const CoordinatorState& state,
                                          const CoordinatorConfig& config) {
  std::vector<std::string> out;
  if (const core::Server* server = effective_server(state)) {
    out.push_back(server->host);
  }
  if (config.relay_address) {
    out.push_back(*config.relay_address);
  }
  return out;
}

asio::awaitable<std::vector<HeldRoute>> find_held_routes(std::shared_ptr<Coordinator> c) {
  const auto addresses =
      c->with_state([&](const CoordinatorState& s) { return bypass_addresses(s, c->config); });
  std::vector<HeldRoute> held;
  for (const auto& text : addresses) {
    auto resolving = resolve_ipv4(c, text);
    const std::optional<core::Ipv4Address> address = co_await std::move(resolving);
    if (!address ||
        std::ranges::any_of(held, [&](const HeldRoute& r) { return r.address == *address; })) {
      continue;
    }
    auto reading = look_up_route(c, *address);
    const std::optional<core::RouteView> view = co_await std::move(reading);
    if (!view) {
      continue;
    }
    if (auto hop = core::direct_host_route(*view, *address)) {
      held.push_back(HeldRoute{*address, *hop});
    }
  }
  co_return held;
}

// The text of an outcome that stops the switch, none for one that lets it go on. Nothing counts
// as done; a missing game cannot stop a route change, so it reads as a failure.
std::optional<std::string> removal_failure(const AdminOutcome& outcome) {
  return std::visit(
      [](const auto& o) -> std::optional<std::string> {
        using T = std::remove_cvref_t<decltype(o)>;
        if constexpr (std::is_same_v<T, AdminOutcome::Failed>) {
          return o.how;
        } else if constexpr (std::is_same_v<T, AdminOutcome::Unfinished>) {
          return o.why;
        } else if constexpr (std::is_same_v<T, AdminOutcome::NoGame>) {
          return std::string("NoGame");
        } else {
          return std::nullopt;
        }
      },
      outcome.value);
}

// Takes the held routes away one by one; an answer when one of them stopped the switch.
asio::awaitable<std::optional<ActionResult>> take_held_routes_away(std::shared_ptr<Coordinator> c,
                                                                   std::vector<HeldRoute> held) {
  for (const auto& route : held) {
    auto changing = change_route_as_admin(
        c, core::RouteChange{core::RouteChange::Delete{route.address, route.hop}});
    const AdminOutcome outcome = co_await std::move(changing);
    c->log_line(core::vpn_route_removed_log_line(route.address, outcome));
    const std::string dotted = route.address.to_string();
    if (std::holds_alternative<AdminOutcome::Declined>(outcome.value)) {
      set_vpn_bypass_status(*c, core::VpnBypass::Declined, dotted + ": declined");
      co_return ActionResult{};
    }
    if (auto text = removal_failure(outcome)) {
      set_vpn_bypass_status(*c, core::VpnBypass::Failed, dotted + ": " + *text);
      co_return std::unexpected(Problem{Problem::ActionFailed{core::Action::FixAsAdmin, *text}});
    }
  }
  co_return std::nullopt;
}

}  // namespace

asio::awaitable<ActionResult> set_vpn_bypass(std::shared_ptr<Coordinator> coordinator, bool on) {
  auto locking = coordinator->vpn_lock.lock();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(Problem{Problem::Changed{}});
  }
  if (!on) {
    auto finding = find_held_routes(coordinator);
    std::vector<HeldRoute> held = co_await std::move(finding);
    if (!held.empty()) {
      const bool busy = coordinator->with_state(
          [](const CoordinatorState& s) { return s.game_running || s.pending_launch.has_value(); });
      if (busy) {
        co_return std::unexpected(Problem{Problem::Running{}});
      }
      auto removing = take_held_routes_away(coordinator, std::move(held));
      std::optional<ActionResult> stopped = co_await std::move(removing);
      if (stopped) {
        co_return std::move(*stopped);
      }
    }
  }
  auto saving = save_settings_change(coordinator,
                                     [on](core::Settings& settings) { settings.vpn_bypass = on; });
  const ActionResult saved = co_await std::move(saving);
  if (!saved) {
    co_return saved;
  }
  coordinator->log_line(on ? "vpn bypass: on" : "vpn bypass: off");
  if (!on) {
    coordinator->with_state([](CoordinatorState& s) { s.vpn_bypass_state.reset(); });
    publish_snapshot(*coordinator);
  }
  co_return saved;
}

}  // namespace kovra::runtime

#pragma GCC diagnostic pop
