/*
 * Checks the decision whether the game may start, and the smaller version, list and update rules
 * beside it. play_gate takes local and server facts and gives nothing when the way is free, or
 * else one block made of a state and a problem. The tests begin with ready(), where nothing
 * blocks, and spoil it with one or more changes. breakers() lists the blocking conditions in order
 * of priority, and that order is itself under test. The remaining tests are tables for the helper
 * functions, including malformed versions and absent values.
 */
#include "core/launch/play_gate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kovra::core {
namespace {

using RS = ReadinessState;

// The two arguments of play_gate kept together, so that one function can change facts on either
// side.
struct Inputs {
  PlayGateLocal local;
  PlayGateServer server;
};

// Everything in order: the gate lets the game start.
Inputs ready() {
  Inputs in;
  in.local.steam_running = true;
  in.local.steam_sign_in = SettledSignIn::SignedIn;
  in.local.game_update = GameUpdateState::UpToDate{};
  in.local.battleye_present = true;
  // The client's version is longer than the server's "1.27" but continues it after a dot, so the
  // two agree. Rows that test a version conflict overwrite one or both.
  in.local.client_version = "1.27.159674";
  A2sInfo info;
  info.version = "1.27";
  in.server.server_info = info;
  in.server.passport = PassportState::Accepted{3, "1.27", false};
  // Two ready mods are present from the start. Counts expected in the mod rows must leave them
  // out.
  in.server.mods = {ModState::Ready, ModState::Ready};
  return in;
}

AdmissionReading open_admission() {
  return AdmissionReading{100, AdmissionReading::Accepting{}};
}

// Both values, the reason and 1000, reappear unchanged in the expected ServerClosed problem.
AdmissionReading closed_admission() {
  return AdmissionReading{100, AdmissionReading::NotAccepting{Closed::Restart, 1000}};
}

// Appends and leaves the existing entries alone, so several states can be mixed in one list by
// repeated calls.
void add_mods(Inputs& in, ModState state, int n) {
  for (int i = 0; i < n; ++i)
    in.server.mods.push_back(state);
}

// One blocking condition per row, in the gate's order, with what it must give on its own.
struct Breaker {
  const char* name;
  // Changes only the facts its condition needs, because in the pair test it is laid over another
  // row's changes.
  std::function<void(Inputs&)> apply;
  PlayBlock want;
};

// The position in this list is the priority. A new condition has to be inserted where the gate
// checks it; placed elsewhere, the pair test fails for the rows it was moved across.
std::vector<Breaker> breakers() {
  return {
      {"game running",
       [](Inputs& in) { in.local.game_running = true; },
       {RS::Running, Problem::Running{}}},
      {"launching",
       [](Inputs& in) { in.local.launching = true; },
       {RS::Launching, Problem::Launching{}}},
      {"launcher below minimum",
       [](Inputs& in) { in.local.required_launcher_version = "2.0.0"; },
       {RS::LauncherUpdateRequired, Problem::LauncherBelowMinimum{"2.0.0"}}},
      {"steam not running",
       [](Inputs& in) { in.local.steam_running = false; },
       {RS::SteamNotRunning, Problem::SteamNotRunning{}}},
      {"steam signed out",
       [](Inputs& in) { in.local.steam_sign_in = SettledSignIn::SignedOut; },
       {RS::SteamLoginRequired, Problem::SteamSignedOut{}}},
      {"game downloading",
       [](Inputs& in) { in.local.game_update = GameUpdateState::Downloading{123}; },
       {RS::DayzUpdateRequired, Problem::DayzDownloading{123}}},
      {"battleye missing",
       [](Inputs& in) { in.local.battleye_present = false; },
       {RS::BattleyeMissing, Problem::BattleyeMissing{}}},
      {"map count low",
       [](Inputs& in) { in.local.map_count = 1048575; },
       {RS::SystemSetupRequired, Problem::MapCountLow{1048575, 1048576}}},
      {"passport of a newer format",
       [](Inputs& in) {
         // An unknown format leads to a launcher update and not to an invalid passport, as the bad
         // signature in the next row does. Both rows write the same field, so only one of them can
         // hold at a time.
         in.server.passport = PassportState::Rejected{DocumentError::UnknownSchema{5}};
       },
       {RS::LauncherUpdateRequired, Problem::LauncherUpdateRequired{}}},
      {"passport refused",
       [](Inputs& in) {
         in.server.passport = PassportState::Rejected{DocumentError::BadSignature{}};
       },
       {RS::PassportInvalid, Problem::PassportRejected{DocumentError::BadSignature{}}}},
      {"server closed",
       [](Inputs& in) { in.server.admission = closed_admission(); },
       {RS::ServerUnavailable, Problem::ServerClosed{Closed::Restart, 1000}}},
      {"silent but open",
       [](Inputs& in) {
         // Needs three facts at once: no answer, an open admission, and 60 seconds of silence.
         // With 59 seconds the plain "unavailable" problem is given instead, as the edge cases
         // show.
         in.server.server_info.reset();
         in.server.admission = open_admission();
         in.server.silent_secs = 60;
       },
       {RS::ServerUnavailable, Problem::ServerUnreachable{}}},
      {"silent",
       [](Inputs& in) {
         // Admission is cleared too, so that neither the closed nor the open case above can apply.
         in.server.server_info.reset();
         in.server.admission.reset();
       },
       {RS::ServerUnavailable, Problem::ServerUnavailable{}}},
      {"server behind the client",
       [](Inputs& in) {
         in.local.client_version = "1.28.1";
         // Writing through an empty optional is undefined, so the version is set only where an
         // answer is there.
         if (in.server.server_info)
           in.server.server_info->version = "1.27.9";
       },
       {RS::ServerUpdating, Problem::ServerGameUpdating{"1.28.1", "1.27.9"}}},
      {"client behind the server",
       [](Inputs& in) {
         in.local.client_version = "1.26.9";
         if (in.server.server_info)
           in.server.server_info->version = "1.27";
       },
       {RS::GameVersionMismatch, Problem::GameVersionMismatch{"1.26.9", "1.27"}}},
      {"mod list incomplete",
       [](Inputs& in) { in.server.mods_incomplete = true; },
       {RS::ModsNotReady, Problem::ModListIncomplete{}}},
      {"passport stale",
       [](Inputs& in) { in.server.passport_stale = true; },
       {RS::ServerUpdating, Problem::PassportStale{}}},
      {"mods missing",
       [](Inputs& in) { add_mods(in, ModState::Missing, 2); },
       {RS::ModsNotReady, Problem::ModsMissing{2}}},
      {"mods downloading",
       [](Inputs& in) { add_mods(in, ModState::Downloading, 3); },
       {RS::ModsNotReady, Problem::ModsDownloading{3}}},
      {"mods update pending",
       [](Inputs& in) { add_mods(in, ModState::UpdatePending, 1); },
       {RS::ModsNotReady, Problem::ModsUpdatePending{1}}},
      {"mods unknown",
       [](Inputs& in) { add_mods(in, ModState::Unknown, 1); },
       {RS::ModsNotReady, Problem::ModsUnknown{1}}},
      {"mods mismatch",
       [](Inputs& in) { add_mods(in, ModState::Mismatch, 4); },
       {RS::ModsNotReady, Problem::ModsMismatch{4}}},
      {"server rejected a mod update",
       [](Inputs& in) { add_mods(in, ModState::ServerRejected, 1); },
       {RS::ServerUpdating, Problem::ServerRejectedUpdate{1}}},
      {"server updating a mod",
       [](Inputs& in) { add_mods(in, ModState::ServerUpdating, 2); },
       {RS::ServerUpdating, Problem::ServerUpdating{2}}},
  };
}

TEST(PlayGate, NothingBlocksAReadyServer) {
  const auto in = ready();
  EXPECT_EQ(play_gate(in.local, in.server), std::nullopt);
}

// Each row starts from a fresh ready state, so nothing carries over from the row before.
TEST(PlayGate, EachRowAlone) {
  for (const auto& b : breakers()) {
    auto in = ready();
    b.apply(in);
    EXPECT_EQ(play_gate(in.local, in.server), b.want) << b.name;
  }
}

// With two conditions holding at once, the earlier row decides, for every pair of rows.
TEST(PlayGate, EarlierRowWinsForEveryPair) {
  const auto all = breakers();
  for (std::size_t first = 0; first < all.size(); ++first) {
    for (std::size_t later = first + 1; later < all.size(); ++later) {
      auto in = ready();
      // The later row goes first so that the earlier one has the last word on a field both write.
      // For "silent but open" over "silent", the reverse order would clear the admission just
      // opened, and the expected condition would no longer hold.
      all[later].apply(in);
      all[first].apply(in);
      EXPECT_EQ(play_gate(in.local, in.server), all[first].want)
          << all[first].name << " over " << all[later].name;
    }
  }
}

TEST(PlayGate, EdgeCases) {
  struct Row {
    const char* name;
    std::function<void(Inputs&)> apply;
    // Empty means that the game may start in spite of the change.
    std::optional<PlayBlock> want;
  };
  const Row rows[] = {
      {"running game with steam closed and a refused passport",
       [](Inputs& in) {
         in.local.game_running = true;
         in.local.steam_running = false;
         in.server.passport = PassportState::Rejected{DocumentError::Expired{}};
       },
       PlayBlock{RS::Running, Problem::Running{}}},
      {"unknown sign-in passes",
       [](Inputs& in) { in.local.steam_sign_in = SettledSignIn::Unknown; }, std::nullopt},
      {"map count exactly enough", [](Inputs& in) { in.local.map_count = 1048576; }, std::nullopt},
      {"closed server that still answers",
       [](Inputs& in) { in.server.admission = closed_admission(); },
       PlayBlock{RS::ServerUnavailable, Problem::ServerClosed{Closed::Restart, 1000}}},
      {"open admission with a live answer",
       [](Inputs& in) { in.server.admission = open_admission(); }, std::nullopt},
      {"silent 59 s with an open admission",
       [](Inputs& in) {
         // One second below the limit of 60, so the open admission does not yet turn the silence
         // into "unreachable".
         in.server.server_info.reset();
         in.server.admission = open_admission();
         in.server.silent_secs = 59;
       },
       PlayBlock{RS::ServerUnavailable, Problem::ServerUnavailable{}}},
      {"silent for a day without admission",
       [](Inputs& in) {
         // A long silence alone is not enough for "unreachable"; without an admission reading the
         // problem stays "unavailable".
         in.server.server_info.reset();
         in.server.silent_secs = 86400;
       },
       PlayBlock{RS::ServerUnavailable, Problem::ServerUnavailable{}}},
      {"server version with a letter",
       [](Inputs& in) {
         // "1.27a" cannot be compared as numbers, so the gate cannot say that the server is
         // behind, although 28 is above 27. The versions still differ, which leaves the general
         // mismatch.
         in.local.client_version = "1.28";
         in.server.server_info->version = "1.27a";
       },
       PlayBlock{RS::GameVersionMismatch, Problem::GameVersionMismatch{"1.28", "1.27a"}}},
      {"empty server version skips the check",
       [](Inputs& in) {
         // An empty version says nothing about the server, so even a client at 9.9 is let through.
         in.local.client_version = "9.9";
         in.server.server_info->version = "";
       },
       std::nullopt},
      {"unknown client version skips the check",
       [](Inputs& in) { in.local.client_version.reset(); }, std::nullopt},
      {"client shorter than the server",
       [](Inputs& in) {
         in.local.client_version = "1.27";
         in.server.server_info->version = "1.27.1";
       },
       PlayBlock{RS::GameVersionMismatch, Problem::GameVersionMismatch{"1.27", "1.27.1"}}},
      {"two missing and three downloading",
       [](Inputs& in) {
         // The missing mods are added last yet decide the result: the kind of state sets the
         // priority, not the place in the list. The count covers only that kind, 2 and not 5.
         add_mods(in, ModState::Downloading, 3);
         add_mods(in, ModState::Missing, 2);
       },
       PlayBlock{RS::ModsNotReady, Problem::ModsMissing{2}}},
      {"one unknown and one mismatch",
       [](Inputs& in) {
         add_mods(in, ModState::Mismatch, 1);
         add_mods(in, ModState::Unknown, 1);
       },
       PlayBlock{RS::ModsNotReady, Problem::ModsUnknown{1}}},
  };
  for (const auto& row : rows) {
    auto in = ready();
    row.apply(in);
    EXPECT_EQ(play_gate(in.local, in.server), row.want) << row.name;
  }
}

// These update states share one readiness state and differ only in the problem. A download of 0
// still blocks, and so does an unknown state.
TEST(PlayGate, GameUpdateProblems) {
  using G = GameUpdateState;
  struct Row {
    GameUpdateState update;
    Problem want;
  };
  const Row rows[] = {
      {G::UpdateQueued{}, Problem::DayzUpdateQueued{}},
      {G::Downloading{0}, Problem::DayzDownloading{0}},
      {G::Applying{}, Problem::DayzApplying{}},
      {G::UpdatePaused{}, Problem::DayzUpdatePaused{}},
      {G::Validating{}, Problem::DayzValidating{}},
      {G::FilesBroken{}, Problem::DayzFilesBroken{}},
      {G::Unknown{}, Problem::DayzStateUnknown{}},
  };
  for (const auto& row : rows) {
    auto in = ready();
    in.local.game_update = row.update;
    // The outer parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(play_gate(in.local, in.server), (PlayBlock{RS::DayzUpdateRequired, row.want}));
  }
}

// The server's version must equal the client's or be continued in it by a dot. "1.270" begins with
// the characters of "1.27" but goes on with a digit, so it does not match. The relation has a
// direction: a client "1.27" does not match a server "1.27.1".
TEST(GameVersions, SameOrPrefixTable) {
  struct Row {
    const char* client;
    const char* server;
    bool want;
  };
  const Row rows[] = {
      {"1.27.159674", "1.27", true},
      {"1.27.159674", "1.27.159674", true},
      {"1.27", "1.27.1", false},
      {"1.270", "1.27", false},
      {"1.27.", "1.27", true},
      {"1.26.123", "1.26", true},
      {"", "", true},
      {"1.27", "", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(same_version_or_prefix(row.client, row.server), row.want) << row.client;
}

// Parts are compared as numbers from the left, so "1.10" is above "1.9". If the shared parts are
// equal, a longer server version makes the client older, while a longer client version gives
// Neither. Neither is also the answer when a part is empty, has a sign without digits, a minus or
// a letter, or exceeds 64 unsigned bits: 18446744073709551615 still counts, one more does not. A
// leading plus is accepted.
TEST(GameVersions, CompareTable) {
  using O = GameVersionOrder;
  struct Row {
    const char* client;
    const char* server;
    GameVersionOrder want;
  };
  const Row rows[] = {
      {"1.28.1", "1.27.9", O::ClientNewer},
      {"1.26.9", "1.27", O::ClientOlder},
      {"1.27", "1.26.5", O::ClientNewer},
      {"1.27", "1.27.1", O::ClientOlder},
      {"1.27.1", "1.27", O::Neither},
      {"1.27", "1.27", O::Neither},
      {"1.10", "1.9", O::ClientNewer},
      {"+1.+28", "1.27", O::ClientNewer},
      {"1.28", "1.27a", O::Neither},
      {"1.28", "1..27", O::Neither},
      {"1.28", "1.+", O::Neither},
      {"1.28", "1.-27", O::Neither},
      {"1.28", "", O::Neither},
      {"18446744073709551615", "18446744073709551614", O::ClientNewer},
      {"18446744073709551616", "1", O::Neither},
      {"1.٢", "1.1", O::Neither},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(compare_game_versions(row.client, row.server), row.want)
        << row.client << " vs " << row.server;
  }
}

// Without truncation the lists must be equal, order included. With it, the second may also be an
// unbroken run at either end of the first: {b, c} and {a, b} fit {a, b, c}, but {a, c} leaves a
// gap and fails. An empty second list then fits too, while one longer than the first does not.
TEST(SameOrSuffixList, Table) {
  using L = std::vector<std::string>;
  struct Row {
    L a, b;
    bool truncated, want;
  };
  const Row rows[] = {
      {{"a", "b", "c"}, {"b", "c"}, true, true},
      {{"a", "b", "c"}, {"a", "b"}, true, true},
      {{"a", "b", "c"}, {"a", "c"}, true, false},
      {{"a", "b"}, {"a", "b", "c"}, true, false},
      {{"a", "b"}, {}, true, true},
      {{"a", "b"}, {"a", "b"}, true, true},
      {{"a", "b"}, {"b", "a"}, false, false},
      {{"a", "b"}, {"a", "b"}, false, true},
      {{"a", "b", "c"}, {"b", "c"}, false, false},
      {{}, {}, false, true},
  };
  // The rows have no names, so the index is printed to identify the one that failed.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(same_or_suffix_list(rows[i].a, rows[i].b, rows[i].truncated), rows[i].want) << i;
  }
}

// The checks have an order: no update comes before launching, and launching before running. The
// first two rows set both flags to show this. If nothing stands in the way, the update's text is
// handed back.
TEST(UpdateGates, InstallTable) {
  struct Row {
    std::optional<std::string> update;
    bool launching, running;
    std::expected<std::string, Problem> want;
  };
  const Row rows[] = {
      {std::nullopt, true, true,
       std::unexpected(Problem::ActionFailed{Action::UpdateLauncher, "no update found"})},
      {"2.0", true, true, std::unexpected(Problem::AlreadyLaunching{})},
      {"2.0", false, true, std::unexpected(Problem::Running{})},
      {"2.0", false, false, "2.0"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(install_update_gate(row.update, row.launching, row.running), row.want);
}

// The new text is given only if the feature is enabled, nothing blocks, a new text exists and it
// differs from the old one. The comparison is exact, so "2.0 " with a trailing space counts as
// different from "2.0", and an absent old text counts as a change.
TEST(UpdateGates, TextIfChangedTable) {
  using T = std::optional<std::string>;
  struct Row {
    bool enabled;
    T new_text, old_text;
    bool blocked;
    T want;
  };
  const Row rows[] = {
      {true, "2.0", std::nullopt, false, "2.0"},
      {true, "2.0", "1.9", false, "2.0"},
      {true, "2.0", "2.0", false, std::nullopt},
      {true, "2.0", "2.0 ", false, "2.0"},
      {false, "2.0", std::nullopt, false, std::nullopt},
      {true, "2.0", std::nullopt, true, std::nullopt},
      {true, std::nullopt, std::nullopt, false, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    EXPECT_EQ(text_if_changed(r.enabled, r.new_text, r.old_text, r.blocked), r.want) << i;
  }
}

}  // namespace
}  // namespace kovra::core
