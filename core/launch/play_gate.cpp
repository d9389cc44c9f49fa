/*
 * Decides whether the game may start, returning the first condition that blocks it or nothing.
 * Conditions on this computer are tested before those on the server, so server data matters only
 * once the local tests have passed. Game versions are first matched as text and compared by number
 * only when that fails, and mod states are counted against an ordered table. The remaining
 * functions compare mod lists, guard the launcher's own update and pick out changed texts. None of
 * them keeps state between calls, so the order of the tests carries the meaning.
 */
#include "core/launch/play_gate.h"

#include <algorithm>
#include <limits>

#include "core/encoding/decimal.h"

namespace kovra::core {
namespace {

using Rs = ReadinessState;

// The count is capped at the largest 32-bit value, so a huge list cannot wrap around to a small
// number or to zero, which would read as no mods in that state.
std::uint32_t count_in(const std::vector<ModState>& mods, ModState state) {
  const auto n = std::count(mods.begin(), mods.end(), state);
  constexpr auto cap = std::numeric_limits<std::uint32_t>::max();
  return n > std::ptrdiff_t{cap} ? cap : static_cast<std::uint32_t>(n);
}

// Splits at each dot and parses the pieces as 64-bit numbers, so "1.27" gives 1 and 27. One piece
// that does not parse discards the whole result, because a partial list would compare as a shorter
// version.
std::optional<std::vector<std::uint64_t>> version_pieces(std::string_view text) {
  std::vector<std::uint64_t> pieces;
  while (true) {
    const auto dot = text.find('.');
    const auto piece =
        parse_plus_decimal(text.substr(0, dot), std::numeric_limits<std::uint64_t>::max());
    if (!piece)
      return std::nullopt;
    pieces.push_back(*piece);
    // This must come before the prefix is removed: with no dot left, dot + 1 wraps to zero,
    // nothing would be removed and the loop would never end.
    if (dot == std::string_view::npos)
      return pieces;
    text.remove_prefix(dot + 1);
  }
}

// Mod rows in the order they are shown, which is not the order of the states.
struct ModRow {
  ModState mods_in;
  ReadinessState state;
  Problem (*problem)(std::uint32_t count);
};

// The first row with a nonzero count decides, so one missing and five downloading mods report
// ModsMissing with 1. A mod state without a row here does not block the launch. The captureless
// lambdas convert to plain function pointers, which lets the table be constexpr.
constexpr ModRow kModRows[] = {
    {ModState::Missing, Rs::ModsNotReady,
     [](std::uint32_t n) -> Problem { return Problem::ModsMissing{n}; }},
    {ModState::Downloading, Rs::ModsNotReady,
     [](std::uint32_t n) -> Problem { return Problem::ModsDownloading{n}; }},
    {ModState::UpdatePending, Rs::ModsNotReady,
     [](std::uint32_t n) -> Problem { return Problem::ModsUpdatePending{n}; }},
    {ModState::Unknown, Rs::ModsNotReady,
     [](std::uint32_t n) -> Problem { return Problem::ModsUnknown{n}; }},
    {ModState::Mismatch, Rs::ModsNotReady,
     [](std::uint32_t n) -> Problem { return Problem::ModsMismatch{n}; }},
    {ModState::ServerRejected, Rs::ServerUpdating,
     [](std::uint32_t n) -> Problem { return Problem::ServerRejectedUpdate{n}; }},
    {ModState::ServerUpdating, Rs::ServerUpdating,
     [](std::uint32_t n) -> Problem { return Problem::ServerUpdating{n}; }},
};

}  // namespace

std::optional<PlayBlock> play_gate(const PlayGateLocal& local, const PlayGateServer& server) {
  const auto block = [](ReadinessState state, Problem problem) {
    return PlayBlock{state, std::move(problem)};
  };

  // This computer first, from what hides everything else to what the player can fix here.
  if (local.game_running)
    return block(Rs::Running, Problem::Running{});
  if (local.launching)
    return block(Rs::Launching, Problem::Launching{});
  // The field is set only when the running launcher is too old, so its presence alone is the
  // condition.
  if (local.required_launcher_version) {
    return block(Rs::LauncherUpdateRequired,
                 Problem::LauncherBelowMinimum{*local.required_launcher_version});
  }
  if (!local.steam_running)
    return block(Rs::SteamNotRunning, Problem::SteamNotRunning{});
  // Only a settled sign-out blocks; an Unknown sign-in passes on to the later tests.
  if (local.steam_sign_in == SettledSignIn::SignedOut)
    return block(Rs::SteamLoginRequired, Problem::SteamSignedOut{});
  if (auto update = game_update_notice(local.game_update))
    return block(Rs::DayzUpdateRequired, std::move(*update));
  if (!local.battleye_present)
    return block(Rs::BattleyeMissing, Problem::BattleyeMissing{});
  // A count that could not be read does not block, and neither does one exactly equal to the
  // needed value.
  if (local.map_count && *local.map_count < kMapCountNeeded) {
    return block(Rs::SystemSetupRequired, Problem::MapCountLow{*local.map_count, kMapCountNeeded});
  }

  // Then the server.
  if (const auto* rejected = std::get_if<PassportState::Rejected>(&server.passport.value)) {
    // A passport in a format this launcher does not know asks for a newer launcher, not a fix.
    if (std::holds_alternative<DocumentError::UnknownSchema>(rejected->error.value)) {
      return block(Rs::LauncherUpdateRequired, Problem::LauncherUpdateRequired{});
    }
    return block(Rs::PassportInvalid, Problem::PassportRejected{rejected->error});
  }
  // Tested before the missing server info below, so a closed server that also gives no answer is
  // reported with its closing reason and opening time.
  if (server.admission) {
    if (const auto* closed =
            std::get_if<AdmissionReading::NotAccepting>(&server.admission->state)) {
      return block(Rs::ServerUnavailable, Problem::ServerClosed{closed->reason, closed->open_at});
    }
  }
  if (!server.server_info) {
    // An admission reading that gets this far is not a NotAccepting one, so lasting silence
    // contradicts it: at 59 seconds the server is still ServerUnavailable, at 60 it becomes
    // ServerUnreachable. Without an admission reading it stays ServerUnavailable however long the
    // silence lasts.
    if (server.admission && server.silent_secs >= kUnreachableAfterSecs) {
      return block(Rs::ServerUnavailable, Problem::ServerUnreachable{});
    }
    return block(Rs::ServerUnavailable, Problem::ServerUnavailable{});
  }
  const std::string& server_version = server.server_info->version;
  // An unknown client version or an empty server version skips the comparison instead of blocking.
  if (local.client_version && !server_version.empty() &&
      !same_version_or_prefix(*local.client_version, server_version)) {
    // The player already has a game update that the server has not taken yet.
    if (compare_game_versions(*local.client_version, server_version) ==
        GameVersionOrder::ClientNewer) {
      return block(Rs::ServerUpdating,
                   Problem::ServerGameUpdating{*local.client_version, server_version});
    }
    return block(Rs::GameVersionMismatch,
                 Problem::GameVersionMismatch{*local.client_version, server_version});
  }
  // Comes before the per-mod counts, since counts taken from an incomplete list could miss mods
  // that are not ready.
  if (server.mods_incomplete)
    return block(Rs::ModsNotReady, Problem::ModListIncomplete{});
  if (server.passport_stale)
    return block(Rs::ServerUpdating, Problem::PassportStale{});
  for (const auto& row : kModRows) {
    if (const auto n = count_in(server.mods, row.mods_in); n > 0)
      return block(row.state, row.problem(n));
  }
  return std::nullopt;
}

bool same_version_or_prefix(std::string_view client, std::string_view server) {
  if (client == server)
    return true;
  return client.size() > server.size() && client.starts_with(server) &&
         client[server.size()] == '.';
}

// Comparing numbers puts 1.10 above 1.9, which comparing text would not.
GameVersionOrder compare_game_versions(std::string_view client, std::string_view server) {
  const auto c = version_pieces(client);
  const auto s = version_pieces(server);
  if (!c || !s)
    return GameVersionOrder::Neither;
  const std::size_t shared = std::min(c->size(), s->size());
  for (std::size_t i = 0; i < shared; ++i) {
    if ((*c)[i] != (*s)[i])
      return (*c)[i] > (*s)[i] ? GameVersionOrder::ClientNewer : GameVersionOrder::ClientOlder;
  }
  // With equal shared pieces, a shorter client is older: 1.27 against 1.27.3. A longer client
  // gives Neither, as do equal versions, so extra client pieces alone do not count as newer.
  return c->size() < s->size() ? GameVersionOrder::ClientOlder : GameVersionOrder::Neither;
}

bool same_or_suffix_list(const std::vector<std::string>& a, const std::vector<std::string>& b,
                         bool truncated) {
  if (!truncated)
    return a == b;
  // Needed before the tail test, which would otherwise step back past the start of A.
  if (b.size() > a.size())
    return false;
  // For A = x, y, z the lists x, y and y, z match, but y alone does not, as it is neither head nor
  // tail. An empty B matches whatever A holds.
  return std::equal(b.begin(), b.end(), a.begin()) ||
         std::equal(b.begin(), b.end(), a.end() - std::ssize(b));
}

std::optional<Problem> install_update_refusal(bool update_available, bool launching,
                                              bool game_running) {
  // install_update_gate dereferences its update once this function returns none, so a missing
  // update must be refused here.
  if (!update_available)
    return Problem::ActionFailed{Action::UpdateLauncher, "no update found"};
  if (launching)
    return Problem::AlreadyLaunching{};
  if (game_running)
    return Problem::Running{};
  return std::nullopt;
}

std::optional<std::string> text_if_changed(bool enabled, const std::optional<std::string>& new_text,
                                           const std::optional<std::string>& old_text,
                                           bool blocked) {
  if (!enabled || blocked || !new_text)
    return std::nullopt;
  // A missing old text counts as a change, so the first text to arrive is returned.
  if (old_text && *old_text == *new_text)
    return std::nullopt;
  return new_text;
}

}  // namespace kovra::core
