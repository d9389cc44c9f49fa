#pragma once

// Whether the game may be started for the selected server, and if not, the one reason to show:
// an ordered list of conditions of which the first that holds decides. Beside it the comparisons
// that prepare the gate's inputs (game versions, mod lists) and the two small gates of the
// launcher's self-update.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/instance_documents.h"
#include "core/snapshot/entries.h"
#include "core/snapshot/internal_states.h"
#include "core/snapshot/problem.h"
#include "core/snapshot/readiness.h"
#include "core/steam/steam_logs.h"

namespace kovra::core {

// The game maps more memory regions than a default Linux host allows a process.
inline constexpr std::uint64_t kMapCountNeeded = 1048576;

// Silence after which a server that its admission document calls open counts as unreachable.
inline constexpr std::uint64_t kUnreachableAfterSecs = 60;

// What the readiness evaluation knows of this computer.
struct PlayGateLocal {
  bool game_running = false;
  bool launching = false;  // a launch is pending
  // The catalog's minimum launcher version, when the running launcher is below it.
  std::optional<std::string> required_launcher_version;
  bool steam_running = false;
  SettledSignIn steam_sign_in = SettledSignIn::Unknown;
  GameUpdateState game_update;
  bool battleye_present = false;
  std::optional<std::uint64_t> map_count;  // vm.max_map_count, when it could be read
  std::optional<std::string> client_version;
};

// What the readiness evaluation knows of the selected server.
struct PlayGateServer {
  std::vector<ModState> mods;  // one per mod of the server
  std::optional<A2sInfo> server_info;
  std::optional<AdmissionReading> admission;
  std::uint64_t silent_secs = 0;  // how long the server has been without an answer
  PassportState passport;
  bool mods_incomplete = false;
  bool passport_stale = false;
};

struct PlayBlock {
  ReadinessState state = ReadinessState::Booting;
  Problem problem;
  bool operator==(const PlayBlock&) const = default;
};

// None when nothing blocks the launch.
[[nodiscard]] std::optional<PlayBlock> play_gate(const PlayGateLocal& local,
                                                 const PlayGateServer& server);

// The client version equals the server's, or continues it after a "." (1.27.159674 matches 1.27).
[[nodiscard]] bool same_version_or_prefix(std::string_view client, std::string_view server);

enum class GameVersionOrder : std::uint8_t { ClientNewer, ClientOlder, Neither };

// Dot-separated decimal numbers compared piece by piece; Neither when either does not parse.
[[nodiscard]] GameVersionOrder compare_game_versions(std::string_view client,
                                                     std::string_view server);

// Without `truncated`: the same texts in the same order. With it: B is A's head or tail, since a
// server's cut-short list may have lost either end.
[[nodiscard]] bool same_or_suffix_list(const std::vector<std::string>& a,
                                       const std::vector<std::string>& b, bool truncated);

// Why an available update cannot be installed now; none when it can.
[[nodiscard]] std::optional<Problem> install_update_refusal(bool update_available, bool launching,
                                                            bool game_running);

template <class Update>
[[nodiscard]] std::expected<Update, Problem> install_update_gate(std::optional<Update> update,
                                                                 bool launching,
                                                                 bool game_running) {
  if (auto refusal = install_update_refusal(update.has_value(), launching, game_running)) {
    return std::unexpected(std::move(*refusal));
  }
  return std::move(*update);
}

// The new text when it may be acted on without asking and differs from the old one.
[[nodiscard]] std::optional<std::string> text_if_changed(bool enabled,
                                                         const std::optional<std::string>& new_text,
                                                         const std::optional<std::string>& old_text,
                                                         bool blocked);

}  // namespace kovra::core
