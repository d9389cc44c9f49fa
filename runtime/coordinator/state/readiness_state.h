#pragma once

// The readiness record's companions in the coordinator state, and the short operations through
// which the readiness evaluation (which runs its slow steps outside the state lock) reads and
// changes the readiness-related state: the passport step with its fetch state, storing a result
// only while it is still current, and the mods table of the record.

#include "core/network/a2s_reply.h"
#include "core/records/user_config.h"
#include "core/snapshot/readiness.h"
#include "core/snapshot/snapshot.h"
#include "platform/steam/workshop_details.h"
#include "platform/steam/workshop_items.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/status_records.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra::runtime {

// An admission reading counts only this close to now, either way.
inline constexpr std::uint64_t kAdmissionFreshSecs = 90;

class Coordinator;
struct CoordinatorConfig;

// The notice kind of a problem: its case's place among the problem cases (its data left out).
[[nodiscard]] std::size_t notice_kind(const core::Problem& notice);

// A passport fetch the caller must start now (the entry is already marked as fetching).
struct PassportFetchRequest {
  core::Server server;
  std::string passport_url;
  std::string passport_key;
  std::uint64_t fetch_serial = 0;
  std::optional<std::uint64_t> accepted_revision;
  bool stored_accepted = false;
};

struct PassportCheck {
  PassportStatusView view;
  std::optional<PassportFetchRequest> fetch;
};

// The passport step for a server with a passport address: keeps the server's fetch entry (a new
// one when there is none or the server's passport identity changed), takes a finished fetch's
// result out of it and asks for a fetch when one is due. A server no longer listed with this
// passport identity gets the empty view and no entry.
[[nodiscard]] PassportCheck check_server_passport(Coordinator& coordinator,
                                                  const core::Server& server,
                                                  std::string_view passport_url,
                                                  std::string_view passport_key,
                                                  std::optional<std::uint64_t> accepted_revision,
                                                  bool stored_accepted);

// After a fetched passport could not be committed: the entry of this server, when it still has
// this passport identity, turns stale and is checked again after the retry pause.
void postpone_server_passport_check(Coordinator& coordinator, std::string_view server_id,
                                    std::string_view passport_url, std::string_view passport_key,
                                    std::uint64_t min_passport_revision);

// What filing a finished fetch into its entry asks for: a log line and a readiness round.
struct PassportStatusNote {
  std::optional<std::string> message;
  bool wake = false;
};

// Files a finished fetch into the server's entry (none: no entry, or the entry was renewed while
// the fetch ran). Runs under the state lock.
using PassportStatusFiling = std::optional<PassportStatusNote> (*)(
    std::map<std::string, PassportStatusEntry>& entries, std::string_view server_id,
    std::uint64_t fetch_serial, PassportFetchOutcome outcome, async::Clock::time_point now,
    const CoordinatorConfig& config);

// The end of a passport fetch: files its outcome with `update`, then logs "passport <id>:
// <message>" and wakes the readiness loop as the filing asks. An outcome for a renewed entry is
// dropped silently.
void note_passport_accepted(Coordinator& coordinator, std::string_view server_id,
                            std::uint64_t fetch_serial, PassportFetchOutcome outcome,
                            PassportStatusFiling update);

// Stores the evaluation's record as the state's readiness and publishes, unless it is out of date:
// evaluated for another server than the effective one, under another server list generation, or
// with a passport older than one accepted since. Settles a finished launch first; a launch still
// pending shows a READY record as LAUNCHING. Logs the readiness line when the server, the state or
// the notice's kind changed.
[[nodiscard]] bool log_readiness(Coordinator& coordinator, std::uint64_t generation,
                                 core::Readiness record);

// One row per mod of the server's list, in its order: the installed item's name, else the Workshop
// name, else the id; the installed, passport and Workshop versions; the mod's state.
[[nodiscard]] std::vector<core::ModEntry> join_server_rows(
    const std::vector<core::ModKey>& mods, const std::vector<platform::InstalledItem>& installed,
    const platform::WorkshopDetailsMap& details, std::uint64_t now, std::uint64_t grace_secs,
    const std::map<std::string, std::string>& names);

// The (id, name) pairs of the rows whose files are there to look at (neither missing nor
// downloading), for the connection checkup.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> collect_checkup_rows(
    const std::vector<core::ModEntry>& rows);

// A mod of a launch with its installed folder; `missing` when no installed item has its id.
struct ModFolder {
  std::string id;
  std::string folder;
  bool missing = false;
  bool operator==(const ModFolder&) const = default;
};
[[nodiscard]] std::vector<ModFolder> collect_mod_folders(
    const std::vector<core::ModKey>& mods, const std::vector<platform::InstalledItem>& installed);

// The game server's own mod list as keys without versions, for a server without a passport list.
// Entries without a Workshop id ("0") are left out.
[[nodiscard]] std::vector<core::ModKey> collect_filtered_rows(
    const std::vector<core::ServerMod>& mods);

}  // namespace kovra::runtime
