#include "runtime/launch/vpn_bypass_setting.h"

#include "core/network/vpn_bypass.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/launch/vpn_route.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kovra::runtime {

namespace {

using core::AdminOutcome;
using core::Problem;

// The recorded routes still in the routing table, with the record cleared of those that are gone.
struct HeldRoutes {
  core::RouteRecord record;
  std::vector<core::RecordedRoute> held;
};

// Only routes this launcher recorded are looked for: a host route the player made is theirs,
// whichever server it leads to. Recorded routes to servers chosen earlier are taken too, so none
// is left carrying traffic past the VPN once the bypass is off.
asio::awaitable<HeldRoutes> find_held_routes(VpnPort port) {
  auto recalling = read_route_record(port);
  core::RouteRecord recorded = co_await std::move(recalling);
  HeldRoutes out;
  out.record = recorded;
  bool forgot = false;
  for (const core::RecordedRoute& route : recorded) {
    auto reading = look_up_route(port, route.to);
    const std::optional<core::RouteView> view = co_await std::move(reading);
    if (!view) {
      continue;  // cannot tell: the entry stays for another time
    }
    if (core::bypass_removal(*view, route.to, route.hop)) {
      out.held.push_back(route);
    } else {
      forgot = core::forget_route(out.record, route) || forgot;
    }
  }
  if (forgot) {
    auto saving = save_route_record(port, out.record);
    co_await std::move(saving);
  }
  co_return out;
}

// Takes the held routes away one by one; an answer when one of them stopped the switch.
asio::awaitable<std::optional<ActionResult>> take_held_routes_away(VpnPort port,
                                                                   HeldRoutes routes) {
  core::RouteRecord record = std::move(routes.record);
  for (const auto& route : routes.held) {
    auto changing = change_own_route(
        port, std::move(record), core::RouteChange{core::RouteChange::Delete{route.to, route.hop}});
    RecordedChange changed = co_await std::move(changing);
    record = std::move(changed.record);
    const AdminOutcome& outcome = changed.outcome;
    port.log_line(core::vpn_route_removed_log_line(route.to, outcome));
    const std::string dotted = route.to.to_string();
    if (std::holds_alternative<AdminOutcome::Declined>(outcome.value)) {
      set_vpn_bypass_status(port, core::VpnBypass::Declined, dotted + ": declined");
      co_return ActionResult{};
    }
    if (auto text = route_removal_failure(outcome)) {
      set_vpn_bypass_status(port, core::VpnBypass::Failed, dotted + ": " + *text);
      co_return std::unexpected(Problem{Problem::ActionFailed{core::Action::FixAsAdmin, *text}});
    }
  }
  co_return std::nullopt;
}

}  // namespace

std::optional<std::string> route_removal_failure(const AdminOutcome& outcome) {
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

asio::awaitable<ActionResult> set_vpn_bypass(VpnPort port, bool on) {
  auto locking = port.lock_routes();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(Problem{Problem::Changed{}});
  }
  if (!on) {
    auto finding = find_held_routes(port);
    HeldRoutes held = co_await std::move(finding);
    if (!held.held.empty()) {
      const bool busy = port.with_areas([](const VpnAreas& areas) {
        return areas.game.game_running || areas.game.pending_launch.has_value();
      });
      if (busy) {
        co_return std::unexpected(Problem{Problem::Running{}});
      }
      auto removing = take_held_routes_away(port, std::move(held));
      std::optional<ActionResult> stopped = co_await std::move(removing);
      if (stopped) {
        co_return std::move(*stopped);
      }
    }
  }
  auto saving = save_settings_change(port.settings(),
                                     [on](core::Settings& settings) { settings.vpn_bypass = on; });
  const ActionResult saved = co_await std::move(saving);
  if (!saved) {
    co_return saved;
  }
  port.log_line(on ? "vpn bypass: on" : "vpn bypass: off");
  if (!on) {
    port.with_areas([](const VpnAreas& areas) { areas.network.vpn_bypass_state.reset(); });
    port.publish();
  }
  co_return saved;
}

}  // namespace kovra::runtime
