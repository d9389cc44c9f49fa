/*
 * Pins the log text of the internal state types and the notice that goes with each game update
 * state. Sample tables go through `check_log_table`, which ties every row to its place in the
 * type's variant before comparing its `log_form`; later tests check whole log lines and messages
 * that embed those same forms. In the expected text, optionals print as `None` or `Some(...)`. The
 * last test covers copying an optional install record. The tests share no state, so they can run
 * in any order.
 */
#include "core/snapshot/internal_states.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/json/log_form.h"
#include "core/snapshot/checkup_json.h"
#include "core/snapshot/problem_json.h"
#include "tests/support/ipv4.h"

namespace kovra::core::testing {
namespace {

using namespace std::chrono_literals;

using test::ip;

// `T` needs a nested `Case` variant type and a member `value` holding one, because
// `check_log_table` reads both.
template <class T>
struct LogRow {
  T value;
  const char* shown;
};

// Each row one case, in declared order.
template <class T>
void check_log_table(const std::vector<LogRow<T>>& rows) {
  // A case added to the variant without a row here fails this check. The assert returns from the
  // helper only, so the calling test still runs whatever follows the call.
  ASSERT_EQ(rows.size(), std::variant_size_v<typename T::Case>);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The first `value` is the row's sample, the second its variant. With the sizes equal,
    // matching each index to `i` rules out both a repeated and a skipped case.
    EXPECT_EQ(rows[i].value.value.index(), i);
    EXPECT_EQ(log_form(rows[i].value), rows[i].shown);
  }
}

TEST(InternalStates, GameUpdateStateTable) {
  using G = GameUpdateState;
  // `T` can't be deduced from a braced list, so the call names it. The `Downloading` sample is
  // 2^64 - 1, which would lose digits if it were printed by way of a double.
  check_log_table<GameUpdateState>({
      {G::UpToDate{}, "UpToDate"},
      {G::UpdateQueued{}, "UpdateQueued"},
      {G::Downloading{18446744073709551615u}, "Downloading { size: 18446744073709551615 }"},
      {G::Applying{}, "Applying"},
      {G::UpdatePaused{}, "UpdatePaused"},
      {G::Validating{}, "Validating"},
      {G::FilesBroken{}, "FilesBroken"},
      {G::Unknown{}, "Unknown"},
  });
}

TEST(InternalStates, GameUpdateNotices) {
  using G = GameUpdateState;
  using P = Problem;
  // Only the up-to-date state has no notice; even `Unknown` maps to a problem of its own.
  EXPECT_EQ(game_update_notice(G::UpToDate{}), std::nullopt);
  EXPECT_EQ(game_update_notice(G::UpdateQueued{}), Problem(P::DayzUpdateQueued{}));
  EXPECT_EQ(game_update_notice(G::Downloading{77}), Problem(P::DayzDownloading{77}));
  EXPECT_EQ(game_update_notice(G::Applying{}), Problem(P::DayzApplying{}));
  EXPECT_EQ(game_update_notice(G::UpdatePaused{}), Problem(P::DayzUpdatePaused{}));
  EXPECT_EQ(game_update_notice(G::Validating{}), Problem(P::DayzValidating{}));
  EXPECT_EQ(game_update_notice(G::FilesBroken{}), Problem(P::DayzFilesBroken{}));
  EXPECT_EQ(game_update_notice(G::Unknown{}), Problem(P::DayzStateUnknown{}));
}

TEST(InternalStates, SteamSignInStateTable) {
  using S = SteamSignInState;
  check_log_table<SteamSignInState>({
      {S::SignedIn{}, "SignedIn"},
      {S::SignedOut{10s}, "SignedOut(10s)"},
      {S::Unknown{}, "Unknown"},
  });
  EXPECT_EQ(log_form(SteamSignInState(S::SignedOut{15s})), "SignedOut(15s)");
}

TEST(InternalStates, AdminOutcomeTable) {
  using A = AdminOutcome;
  // Text payloads are quoted and escaped, so a line break in the detail prints as `\n` and doesn't
  // split the log entry.
  check_log_table<AdminOutcome>({
      {A::Done{}, "Done"},
      {A::Nothing{}, "Nothing"},
      {A::Declined{}, "Declined"},
      {A::NoGame{}, "NoGame"},
      {A::Failed{"netsh said \"no\""}, R"(Failed("netsh said \"no\""))"},
      {A::Unfinished{"still\nrunning"}, R"(Unfinished("still\nrunning"))"},
  });
}

TEST(InternalStates, RouteChangeTable) {
  using R = RouteChange;
  // Two different hops let the `Replace` row prove that `old` prints before `new`: interface 31
  // first, then 12.
  const Hop home{12, ip("192.168.1.1")};
  const Hop vpn{31, ip("10.8.0.1")};
  check_log_table<RouteChange>({
      {R::Add{ip("203.0.113.7"), home},
       "Add { to: 203.0.113.7, hop: Hop { if_index: 12, gateway: Some(192.168.1.1) } }"},
      {R::Delete{ip("203.0.113.7"), home},
       "Delete { to: 203.0.113.7, hop: Hop { if_index: 12, gateway: Some(192.168.1.1) } }"},
      {R::Replace{ip("203.0.113.7"), vpn, home},
       "Replace { to: 203.0.113.7, old: Hop { if_index: 31, gateway: Some(10.8.0.1) }, "
       "new: Hop { if_index: 12, gateway: Some(192.168.1.1) } }"},
  });
  EXPECT_EQ(log_form(home), "Hop { if_index: 12, gateway: Some(192.168.1.1) }");
  EXPECT_EQ(log_form(Hop{7, Ipv4Address{}}), "Hop { if_index: 7, gateway: None }");
}

TEST(InternalStates, FixLogNamesAreDistinct) {
  std::set<std::string> names;
  for (const auto& [fix, spelling] : describe(json::Tag<Fix>{}).cases)
    names.insert(log_form(fix));
  // The set keeps one copy of equal strings, so two fixes sharing a log name would leave 9.
  // Describing a further fix changes the count too.
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(log_form(Fix::DnsCache), "DnsCache");
}

TEST(InternalStates, LogLines) {
  using A = AdminOutcome;
  EXPECT_EQ(dayz_state_line(GameUpdateState::Downloading{5}, 1026u),
            "dayz state: Downloading { size: 5 } (StateFlags Some(1026))");
  EXPECT_EQ(dayz_state_line(GameUpdateState::UpToDate{}, std::nullopt),
            "dayz state: UpToDate (StateFlags None)");
  EXPECT_EQ(steam_login_line(SteamSignInState::SignedOut{10s}), "steam login: SignedOut(10s)");
  // `Firewall` brings in the words about administrator rights, while `DnsCache` and `StopGame`
  // below don't. The choice isn't passed in as an argument.
  EXPECT_EQ(fix_log_line(Fix::Firewall, A::Declined{}),
            "fix Firewall with administrator rights: Declined");
  EXPECT_EQ(fix_log_line(Fix::DnsCache, A::Done{}), "fix DnsCache: Done");
  EXPECT_EQ(fix_log_line(Fix::StopGame, A::Nothing{}), "fix StopGame: Nothing");
  EXPECT_EQ(battleye_relay_log_line(true, A::Done{}), "battleye relay on: Done");
  EXPECT_EQ(battleye_relay_log_line(false, A::Failed{"x"}), R"(battleye relay off: Failed("x"))");
  EXPECT_EQ(vpn_route_removed_log_line(ip("203.0.113.7"), A::Done{}),
            "vpn bypass: route to 203.0.113.7 taken away: Done");
  const Hop home{12, ip("192.168.1.1")};
  EXPECT_EQ(vpn_bypass_past_message(ip("203.0.113.7"), home),
            "203.0.113.7: past the VPN via Hop { if_index: 12, gateway: Some(192.168.1.1) }");
  // The address shows up twice, as the message's own prefix and inside the change, and only a
  // space separates the change from the outcome.
  EXPECT_EQ(
      vpn_bypass_route_failed_message(ip("203.0.113.7"), RouteChange::Add{ip("203.0.113.7"), home},
                                      A::Unfinished{"timed out"}),
      "203.0.113.7: Add { to: 203.0.113.7, hop: Hop { if_index: 12, gateway: Some(192.168.1.1) } } "
      "Unfinished(\"timed out\")");
  EXPECT_EQ(vpn_bypass_left_in_place_message(ip("203.0.113.7"), BypassLeftReason::NoAnswerPastVpn,
                                             A::Declined{}),
            "203.0.113.7: no answer past the VPN, route left in place: Declined");
  EXPECT_EQ(vpn_bypass_left_in_place_message(ip("203.0.113.7"), BypassLeftReason::StillInTunnel,
                                             A::NoGame{}),
            "203.0.113.7: still in the tunnel, route left in place: NoGame");
}

TEST(InternalStates, CloneGameInstall) {
  EXPECT_EQ(clone_game_install(std::nullopt), std::nullopt);
  const std::optional<GameInstall> install =
      GameInstall{"D:\\SteamLibrary", "D:\\SteamLibrary\\steamapps\\common\\DayZ", 4u, 0,
                  GameUpdateState::UpToDate{}};
  auto copy = clone_game_install(install);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy, install);
  // If the copy shared its text with `install`, this append would change both and they would still
  // compare equal.
  copy->game_dir += "X";
  EXPECT_NE(copy, install);
}

}  // namespace
}  // namespace kovra::core::testing
