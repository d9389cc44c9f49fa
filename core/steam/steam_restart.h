#pragma once

// How the launcher asks Steam for the selected server's mods (back-off, memory of final refusals)
// and when it restarts Steam so that Steam applies pending mod updates (warn, then restart, and do
// not offer a remembered update set again). Both engines are plain records kept in the
// coordinator's state; the operations are pure and take the time as the duration since the
// coordinator was created.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/settings.h"
#include "core/snapshot/mods.h"
#include "core/snapshot/readiness.h"
#include "core/snapshot/snapshot.h"

namespace kovra::core {

using SinceStart = std::chrono::nanoseconds;

// A mod and the version wanted (a manifest id) is a ModKey of the snapshot records. The lists built
// here are sorted: by id bytes (shorter first on a common prefix), then by version (absent first,
// then bytes).
[[nodiscard]] bool mod_key_less(const ModKey& a, const ModKey& b);

using ModKeyList = std::vector<ModKey>;

// ---- mod lists from the readiness record ----------------------------------------------------

// The key of a mod row: its id with the passport's version, else the Workshop's.
[[nodiscard]] ModKey mod_entry_key(const ModEntry& mod);

// The mods whose update Steam holds back, when that is what the readiness notice says.
[[nodiscard]] std::optional<ModKeyList> mods_awaiting_update(const Readiness& readiness);

// The mods Steam should fetch, when the readiness state lets mods matter at all.
[[nodiscard]] std::optional<ModKeyList> missing_mod_list(const Readiness& readiness);

// The mods to fetch without the player pressing a button.
[[nodiscard]] std::optional<ModKeyList> auto_download_list(const Readiness& readiness,
                                                           const Settings& settings);

// ---- Steam restart --------------------------------------------------------------------------

enum class RestartDecision : std::uint8_t { Nothing, Warn, Restart };

struct RestartWarning {
  ModKeyList mods;
  SinceStart since{};  // when the warning about this list began
  bool operator==(const RestartWarning&) const = default;
};

inline constexpr std::size_t kRememberedUpdateSets = 16;

struct SteamRestartWatch {
  std::vector<ModKeyList>
      offered;  // oldest first, at most 16: sets already offered, made or declined
  std::optional<RestartWarning> warned;
  std::optional<ModKeyList> pending;  // decided, not yet carried out
  std::optional<SinceStart> last_restart;
  bool operator==(const SteamRestartWatch&) const = default;
};

struct RestartInputs {
  std::optional<ModKeyList> waiting;  // from mods_awaiting_update
  SinceStart now{};
  SinceStart warn_delay{};    // how long the player is warned first
  SinceStart quiet_period{};  // no new offer this long after a restart
  bool auto_restart = false;  // the player lets the launcher restart Steam
  bool blocked = false;       // something else is under way (a mods request that covers the list)
};

[[nodiscard]] RestartDecision decide_steam_restart(SteamRestartWatch& watch,
                                                   const RestartInputs& in);

// Right before the restart: false calls it off (the pending list changed or was dropped).
[[nodiscard]] bool confirm_restart_warning(SteamRestartWatch& watch, const ModKeyList& current);

// The player declined: a warned list is remembered so it is not offered again.
[[nodiscard]] bool decline_restart_warning(SteamRestartWatch& watch);

void clear_restart_state(SteamRestartWatch& watch);

void set_restart_watch(SteamRestartWatch& watch, const std::optional<ModKeyList>& mods,
                       SinceStart now);

// ---- mods request ---------------------------------------------------------------------------

enum class RequestVerdict : std::uint8_t {
  Wait,
  Ask,     // ask for the wanted keys
  AskNew,  // ask because a wanted key is not in the comparison list
};

struct ModsRequest {
  std::optional<std::string> server_id;  // absent until the first request
  ModKeyList keys;                       // the mods last asked for
  std::optional<SinceStart> last;        // when the last request ended
  std::uint32_t attempts = 0;            // ended requests, for the back-off
  std::uint32_t failures = 0;            // consecutive transient failures
  bool in_flight = false;
  bool refused = false;      // Steam's last answer was final: no automatic request follows
  bool unsupported = false;  // Steam's library cannot serve requests here; never cleared
  bool operator==(const ModsRequest&) const = default;
};

struct RequestDue {
  RequestVerdict verdict = RequestVerdict::Wait;
  std::optional<ModKeyList> wanted;
  bool operator==(const RequestDue&) const = default;
};

[[nodiscard]] RequestDue mods_request_due(const ModsRequest& request, std::string_view server_id,
                                          const std::optional<ModKeyList>& wanted,
                                          const std::optional<ModKeyList>& comparison,
                                          SinceStart now, SinceStart base);

void start_mods_request(ModsRequest& request, std::string_view server_id, const ModKeyList& keys);
void end_mods_request(ModsRequest& request, std::string_view server_id, const ModKeyList& keys);
void record_mods_request_result(ModsRequest& request, std::string_view server_id,
                                const ModKeyList& keys, SinceStart now,
                                const std::optional<ModsJobProblem>& outcome);
void reset_mods_request_backoff(ModsRequest& request);
void reset_mods_request_failures(ModsRequest& request, std::string_view server_id);

enum class RequestCoverMode : std::uint8_t {
  Off = 0,
  RecentFailure = 1,  // a transient failure ended less than 120 s ago
  SameKeys = 2,       // the failing request asked for every wanted key
};

[[nodiscard]] bool mods_request_covers(const ModsRequest& request, std::string_view server_id,
                                       RequestCoverMode mode, const ModKeyList& wanted,
                                       SinceStart now);

// Steam's answers that no retry will change: the library is missing, or the item failed with
// result 9, 15 or 54.
[[nodiscard]] bool is_final_request_error(const ModsJobProblem& problem);

[[nodiscard]] ModsJobProblem keep_final_request_error(const std::optional<ModsJobProblem>& kept,
                                                      const ModsJobProblem& next);

}  // namespace kovra::core
