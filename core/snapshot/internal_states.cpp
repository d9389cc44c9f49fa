/*
 * Turns the launcher's internal states into log text and, for an install state, into the Problem
 * shown to the user. The log_form_append overloads add one value to the end of the caller's string
 * and leave what is already there. The line and message builders further down take their pieces
 * from log_form and set them in fixed wording. No call depends on an earlier one.
 */
#include "core/snapshot/internal_states.h"

#include <array>
#include <optional>
#include <type_traits>

#include <fmt/format.h>

#include "core/json/log_form.h"
#include "core/snapshot/checkup_json.h"

namespace kovra::core {

namespace {

// Joins several lambdas into one visitor for std::visit. The using line puts every lambda's call
// operator into one overload set, so the type of the case held picks the lambda. The visitors here
// have no catch-all, so a case added to a variant without its own lambda stops the build.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

void log_form_append(std::string& out, const GameUpdateState& state) {
  // Indexed by the position of the case in GameUpdateState::Case, so both lists must keep the same
  // order: Downloading is the third case, index 2, and kNames[2] is its name. The array takes its
  // size from the variant, so a case added without a name would still compile and log an empty
  // text.
  static constexpr std::array<std::string_view, std::variant_size_v<GameUpdateState::Case>> kNames =
      {"UpToDate",     "UpdateQueued", "Downloading", "Applying",
       "UpdatePaused", "Validating",   "FilesBroken", "Unknown"};
  const std::string_view name = kNames[state.value.index()];
  // Downloading is the one case with data. For the others get_if gives null and the bare name is
  // logged.
  if (const auto* downloading = std::get_if<GameUpdateState::Downloading>(&state.value)) {
    LogStruct(out, name).field("size", downloading->size).finish();
  } else {
    out.append(name);
  }
}

std::optional<Problem> game_update_notice(const GameUpdateState& state) {
  using S = GameUpdateState;
  // std::visit needs the same return type from every lambda, so each one spells out the optional;
  // left to deduction, nullopt and the Problem cases would give different types. Unknown still
  // gives a notice: only UpToDate gives none.
  return std::visit(
      Overloaded{
          [](const S::UpToDate&) -> std::optional<Problem> { return std::nullopt; },
          [](const S::UpdateQueued&) -> std::optional<Problem> {
            return Problem::DayzUpdateQueued{};
          },
          [](const S::Downloading& d) -> std::optional<Problem> {
            // The size is handed on unchanged, still in bytes.
            return Problem::DayzDownloading{d.size};
          },
          [](const S::Applying&) -> std::optional<Problem> { return Problem::DayzApplying{}; },
          [](const S::UpdatePaused&) -> std::optional<Problem> {
            return Problem::DayzUpdatePaused{};
          },
          [](const S::Validating&) -> std::optional<Problem> { return Problem::DayzValidating{}; },
          [](const S::FilesBroken&) -> std::optional<Problem> {
            return Problem::DayzFilesBroken{};
          },
          [](const S::Unknown&) -> std::optional<Problem> { return Problem::DayzStateUnknown{}; },
      },
      state.value);
}

void log_form_append(std::string& out, const SteamSignInState& state) {
  using S = SteamSignInState;
  // SignedOut logs its hold as well, so a 10 s reading can be told from a 15 s one in the log.
  std::visit(Overloaded{
                 [&](const S::SignedIn&) { out += "SignedIn"; },
                 [&](const S::SignedOut& s) { append_log_tuple(out, "SignedOut", s.hold); },
                 [&](const S::Unknown&) { out += "Unknown"; },
             },
             state.value);
}

void log_form_append(std::string& out, const AdminOutcome& outcome) {
  using A = AdminOutcome;
  // Failed and Unfinished bring their own text along; the other outcomes are fully told by their
  // name.
  std::visit(Overloaded{
                 [&](const A::Done&) { out += "Done"; },
                 [&](const A::Nothing&) { out += "Nothing"; },
                 [&](const A::Declined&) { out += "Declined"; },
                 [&](const A::NoGame&) { out += "NoGame"; },
                 [&](const A::Failed& f) { append_log_tuple(out, "Failed", f.how); },
                 [&](const A::Unfinished& u) { append_log_tuple(out, "Unfinished", u.why); },
             },
             outcome.value);
}

void log_form_append(std::string& out, const Hop& hop) {
  // 0.0.0.0 is on-link: no gateway at all.
  std::optional<Ipv4Address> gateway;
  if (hop.gateway != Ipv4Address{})
    gateway = hop.gateway;
  LogStruct(out, "Hop").field("if_index", hop.if_index).field("gateway", gateway).finish();
}

void log_form_append(std::string& out, const RouteChange& change) {
  using R = RouteChange;
  // Add and Delete log the same two fields and differ by name alone. Replace logs both hops, so
  // the line shows the route before and after.
  std::visit(Overloaded{
                 [&](const R::Add& a) {
                   LogStruct(out, "Add").field("to", a.to).field("hop", a.hop).finish();
                 },
                 [&](const R::Delete& d) {
                   LogStruct(out, "Delete").field("to", d.to).field("hop", d.hop).finish();
                 },
                 [&](const R::Replace& r) {
                   LogStruct(out, "Replace")
                       .field("to", r.to)
                       .field("old", r.old_hop)
                       .field("new", r.new_hop)
                       .finish();
                 },
             },
             change.value);
}

std::optional<GameInstall> clone_game_install(const std::optional<GameInstall>& install) {
  // The copy constructor does all the work: GameInstall holds plain values and strings, so the
  // result shares nothing with the original.
  return install;
}

std::string dayz_state_line(const GameUpdateState& state,
                            std::optional<std::uint64_t> state_flags) {
  return fmt::format("dayz state: {} (StateFlags {})", log_form(state), log_form(state_flags));
}

std::string steam_login_line(const SteamSignInState& state) {
  return "steam login: " + log_form(state);
}

std::string fix_log_line(Fix fix, const AdminOutcome& outcome) {
  // The middle part brings its own leading space, so without it the colon follows the fix's name
  // directly.
  return fmt::format("fix {}{}: {}", log_form(fix),
                     fix_needs_admin(fix) ? " with administrator rights" : "", log_form(outcome));
}

std::string battleye_relay_log_line(bool on, const AdminOutcome& outcome) {
  // The word on or off comes from the argument, whatever the outcome: a declined switch-on reads
  // "battleye relay on: Declined".
  return fmt::format("battleye relay {}: {}", on ? "on" : "off", log_form(outcome));
}

std::string vpn_route_removed_log_line(Ipv4Address address, const AdminOutcome& outcome) {
  // The wording is the same for every outcome, so only the text after the last colon tells whether
  // the route is really gone.
  return fmt::format("vpn bypass: route to {} taken away: {}", address.to_string(),
                     log_form(outcome));
}

std::string vpn_bypass_past_message(Ipv4Address address, const Hop& hop) {
  return fmt::format("{}: past the VPN via {}", address.to_string(), log_form(hop));
}

std::string vpn_bypass_route_failed_message(Ipv4Address address, const RouteChange& change,
                                            const AdminOutcome& outcome) {
  return fmt::format("{}: {} {}", address.to_string(), log_form(change), log_form(outcome));
}

std::string vpn_bypass_left_in_place_message(Ipv4Address address, BypassLeftReason reason,
                                             const AdminOutcome& removal) {
  // Every reason other than NoAnswerPastVpn takes the second text, so a new BypassLeftReason needs
  // its own branch here.
  const std::string_view why = reason == BypassLeftReason::NoAnswerPastVpn
                                   ? "no answer past the VPN"
                                   : "still in the tunnel";
  return fmt::format("{}: {}, route left in place: {}", address.to_string(), why,
                     log_form(removal));
}

}  // namespace kovra::core
