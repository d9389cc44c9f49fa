#pragma once

// Internal states that never reach the screen but are named in the log and the diagnostics report:
// the game's install state, the Steam sign-in reading, the outcome of an administrator action,
// and the route hops and changes of the VPN bypass. Each has a log form (core/json/log_form.h).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/encoding/ipv4.h"
#include "core/snapshot/checkup.h"
#include "core/snapshot/problem.h"

namespace kovra::core {

// The state of the game's installation as Steam's records show it.
struct GameUpdateState {
  struct UpToDate {
    bool operator==(const UpToDate&) const = default;
  };
  struct UpdateQueued {
    bool operator==(const UpdateQueued&) const = default;
  };
  struct Downloading {
    std::uint64_t size = 0;  // bytes of the update
    bool operator==(const Downloading&) const = default;
  };
  struct Applying {
    bool operator==(const Applying&) const = default;
  };
  struct UpdatePaused {
    bool operator==(const UpdatePaused&) const = default;
  };
  struct Validating {
    bool operator==(const Validating&) const = default;
  };
  struct FilesBroken {
    bool operator==(const FilesBroken&) const = default;
  };
  struct Unknown {
    bool operator==(const Unknown&) const = default;
  };

  using Case = std::variant<UpToDate, UpdateQueued, Downloading, Applying, UpdatePaused, Validating,
                            FilesBroken, Unknown>;
  Case value;

  GameUpdateState() = default;
  template <CaseOf<Case> C>
  GameUpdateState(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}

  bool operator==(const GameUpdateState&) const = default;
};

void log_form_append(std::string& out, const GameUpdateState& state);

// The readiness notice that goes with an install state; none when the game is up to date.
[[nodiscard]] std::optional<Problem> game_update_notice(const GameUpdateState& state);

// Whether Steam is signed in, as its connection log shows.
struct SteamSignInState {
  struct SignedIn {
    bool operator==(const SignedIn&) const = default;
  };
  // How long the reading must hold before the sign-in watch acts on it: 10 s after a sign-off by
  // the user, 15 s otherwise.
  struct SignedOut {
    std::chrono::nanoseconds hold{};
    bool operator==(const SignedOut&) const = default;
  };
  struct Unknown {
    bool operator==(const Unknown&) const = default;
  };

  using Case = std::variant<SignedIn, SignedOut, Unknown>;
  Case value;

  SteamSignInState() = default;
  template <CaseOf<Case> C>
  SteamSignInState(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}

  bool operator==(const SteamSignInState&) const = default;
};

void log_form_append(std::string& out, const SteamSignInState& state);

// The outcome of an action run with administrator rights.
struct AdminOutcome {
  struct Done {
    bool operator==(const Done&) const = default;
  };
  struct Nothing {  // there was nothing to do
    bool operator==(const Nothing&) const = default;
  };
  struct Declined {  // the user declined the administrator prompt
    bool operator==(const Declined&) const = default;
  };
  struct NoGame {  // the game's folder was not found
    bool operator==(const NoGame&) const = default;
  };
  struct Failed {
    std::string how;
    bool operator==(const Failed&) const = default;
  };
  struct Unfinished {  // started but not seen to finish
    std::string why;
    bool operator==(const Unfinished&) const = default;
  };

  using Case = std::variant<Done, Nothing, Declined, NoGame, Failed, Unfinished>;
  Case value;

  AdminOutcome() = default;
  template <CaseOf<Case> C>
  AdminOutcome(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}

  bool operator==(const AdminOutcome&) const = default;
};

void log_form_append(std::string& out, const AdminOutcome& outcome);

// The next hop of a route.
struct Hop {
  std::uint32_t if_index = 0;  // the network interface's index
  Ipv4Address gateway;

  bool operator==(const Hop&) const = default;
};

void log_form_append(std::string& out, const Hop& hop);

// One change of the routing table that the VPN bypass asks for.
struct RouteChange {
  struct Add {
    Ipv4Address to;
    Hop hop;
    bool operator==(const Add&) const = default;
  };
  struct Delete {
    Ipv4Address to;
    Hop hop;
    bool operator==(const Delete&) const = default;
  };
  struct Replace {
    Ipv4Address to;
    Hop old_hop;  // logged as `old`
    Hop new_hop;  // logged as `new`
    bool operator==(const Replace&) const = default;
  };

  using Case = std::variant<Add, Delete, Replace>;
  Case value;

  RouteChange() = default;
  template <CaseOf<Case> C>
  RouteChange(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}

  bool operator==(const RouteChange&) const = default;
};

void log_form_append(std::string& out, const RouteChange& change);

// The game install found in a Steam library; absent when the game is not installed.
struct GameInstall {
  std::string library_dir;                   // the Steam library folder
  std::string game_dir;                      // the game's folder in it
  std::optional<std::uint64_t> state_flags;  // StateFlags of Steam's record of the game
  std::uint64_t bytes_to_download = 0;
  GameUpdateState update_state;

  bool operator==(const GameInstall&) const = default;
};

// A deep copy: the texts are copied, the rest taken as it is; absent stays absent.
[[nodiscard]] std::optional<GameInstall> clone_game_install(
    const std::optional<GameInstall>& install);

// Lines of the diagnostics report: "dayz state: {state} (StateFlags None|Some(n))" and
// "steam login: {reading}".
[[nodiscard]] std::string dayz_state_line(const GameUpdateState& state,
                                          std::optional<std::uint64_t> state_flags);
[[nodiscard]] std::string steam_login_line(const SteamSignInState& state);

// "fix {Fix}[ with administrator rights]: {outcome}".
[[nodiscard]] std::string fix_log_line(Fix fix, const AdminOutcome& outcome);
// "battleye relay on|off: {outcome}".
[[nodiscard]] std::string battleye_relay_log_line(bool on, const AdminOutcome& outcome);
// "vpn bypass: route to {address} taken away: {outcome}".
[[nodiscard]] std::string vpn_route_removed_log_line(Ipv4Address address,
                                                     const AdminOutcome& outcome);

// The messages of the VPN-bypass handling at a launch (logged after "vpn bypass: ").
// "{address}: past the VPN via {hop}"
[[nodiscard]] std::string vpn_bypass_past_message(Ipv4Address address, const Hop& hop);
// "{address}: {change} {outcome}", for a route command that did not succeed
[[nodiscard]] std::string vpn_bypass_route_failed_message(Ipv4Address address,
                                                          const RouteChange& change,
                                                          const AdminOutcome& outcome);
// Why a route that was set did not help.
enum class BypassLeftReason : std::uint8_t { NoAnswerPastVpn, StillInTunnel };
// "{address}: no answer past the VPN|still in the tunnel, route left in place: {outcome}"
[[nodiscard]] std::string vpn_bypass_left_in_place_message(Ipv4Address address,
                                                           BypassLeftReason reason,
                                                           const AdminOutcome& removal);

}  // namespace kovra::core
