#pragma once

// Records the coordinator keeps per server and per launch: passport fetch status, the pending
// launch and the last mod-files check, with the small operations on them that the readiness
// evaluation, the passport fetch and the launch flow call. Operations that take the state run with
// the state lock held by their caller; the others only build values.

#include "core/records/settings.h"
#include "core/records/state_files.h"
#include "core/records/user_config.h"
#include "core/snapshot/errors.h"
#include "core/snapshot/mods.h"
#include "core/snapshot/problem.h"
#include "core/snapshot/readiness.h"
#include "runtime/async/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kovra::runtime {

struct CoordinatorState;
struct EvaluationState;
struct GameState;
struct ModsState;
struct ServerListState;

// Why a document fetch (a server's passport or the catalog) gave no usable new document.
struct PassportFetchStatus {
  // A document was not fetched or not stored: "timed out", a write failure.
  struct FetchFailed {
    std::string text;
    bool operator==(const FetchFailed&) const = default;
  };
  // A fetched document was refused; `label` names it ("catalog", "pointer", "passport-7").
  struct Rejected {
    core::DocumentError error;
    std::string label;
    bool operator==(const Rejected&) const = default;
  };
  // The document's schema is newer than this build reads.
  struct NewerFormat {
    std::uint64_t schema = 0;
    bool operator==(const NewerFormat&) const = default;
  };
  // The passport of that revision matches its server but is in a newer schema.
  struct PassportNewerFormat {
    std::uint64_t revision = 0;
    std::uint64_t schema = 0;
    bool operator==(const PassportNewerFormat&) const = default;
  };

  using Case = std::variant<FetchFailed, Rejected, NewerFormat, PassportNewerFormat>;
  Case value;

  bool operator==(const PassportFetchStatus&) const = default;
};

// For log lines: the text; "<label>: <error's log form>"; "newer format (schema N)";
// "passport-R: newer format (schema N)".
[[nodiscard]] std::string display_text(const PassportFetchStatus& status);

// A refused document: NewerFormat for an unknown schema (the name is dropped), else Rejected.
[[nodiscard]] PassportFetchStatus passport_fetch_status(std::string_view name,
                                                        const core::DocumentError& error);

// A passport and its signature as fetched, waiting for the readiness evaluation.
struct PassportDocuments {
  std::string passport;
  std::string signature;
  bool operator==(const PassportDocuments&) const = default;
};

// What one finished passport fetch hands over: a status, or the documents of `revision` (none when
// there was nothing new to fetch).
struct PassportFetchOutcome {
  std::optional<PassportFetchStatus> status;
  std::optional<PassportDocuments> documents;
  std::uint64_t revision = 0;
  bool operator==(const PassportFetchOutcome&) const = default;
};

// (schema, revision) of the highest passport revision seen in a format this build does not read.
using NewerFormatNote = std::pair<std::uint64_t, std::uint64_t>;

// One server's passport fetch state.
struct PassportStatusEntry {
  std::optional<NewerFormatNote> newer_format;
  std::optional<core::DocumentError> last_error;
  std::string passport_url;  // the server's parameters when the entry was made
  std::string passport_key;
  std::optional<PassportFetchOutcome> pending_result;  // until the next evaluation step takes it
  async::Clock::time_point next_check{};
  std::uint64_t min_passport_revision = 0;
  // A finished fetch is applied only to the entry with its serial, so a result for a replaced
  // entry is dropped.
  std::uint64_t fetch_serial = 0;
  bool fetch_running = false;
  bool stale = false;  // treat the passport information as out of date
};

// A fresh entry, due at once and stale; each entry of the process gets the next serial.
[[nodiscard]] PassportStatusEntry new_passport_status_entry(std::string passport_url,
                                                            std::string passport_key,
                                                            std::uint64_t min_passport_revision,
                                                            async::Clock::time_point now);

// What one evaluation step learns from an entry.
struct PassportStatusView {
  std::optional<NewerFormatNote> newer_format;
  std::optional<core::DocumentError> last_error;
  std::optional<PassportFetchOutcome> pending_result;
  bool stale = false;
  bool start_fetch = false;  // the caller starts a fetch now; the entry is marked running
};

// Takes the pending result; starts a fetch when none was taken, none runs and the check is due;
// reports stale when the entry says so or the check is overdue by more than `grace`.
[[nodiscard]] PassportStatusView step_passport_status(PassportStatusEntry& entry,
                                                      async::Clock::time_point now,
                                                      async::Clock::duration grace);

// Marks the entry stale and moves its next check `delay` past `now`.
void postpone_passport_check(PassportStatusEntry& entry, async::Clock::time_point now,
                             async::Clock::duration delay);

// Whether an entry of `servers` has this id, a passport URL and key equal to these, and this
// minimum passport revision.
[[nodiscard]] bool server_listed_with_passport(const std::vector<core::Server>& servers,
                                               std::string_view id, std::string_view passport_url,
                                               std::string_view passport_key,
                                               std::uint64_t min_passport_revision);
// The same, with the entry's own parameters: the entries that a server list change keeps.
[[nodiscard]] bool passport_entry_listed(const std::vector<core::Server>& servers,
                                         std::string_view server_id,
                                         const PassportStatusEntry& entry);

// Whether the accepted passport of a readiness record for `server_id` is out of date: an accepted
// revision above it, or a newer-format note of a server still listed with the same passport.
[[nodiscard]] bool lookup_server_status(const CoordinatorState& state, std::string_view server_id,
                                        const core::PassportState& passport);
[[nodiscard]] bool lookup_server_status(const ServerListState& server_list,
                                        std::string_view server_id,
                                        const core::PassportState& passport);

// The note, unless an accepted revision is known and the note's revision lies below it.
[[nodiscard]] std::optional<NewerFormatNote> current_newer_format_note(
    const std::optional<NewerFormatNote>& note, bool accepted_known, std::uint64_t accepted);

[[nodiscard]] core::DocumentError clone_document_status(const core::DocumentError& error);

// A record made without an evaluation: no mods, no server answer, passport NONE, no flags.
[[nodiscard]] core::Readiness new_readiness_record(std::string server_id,
                                                   core::ReadinessState state,
                                                   core::Problem notice);

// How a watched launch ended: not known yet, without a problem, or with one.
struct LaunchOutcomeUnknown {
  bool operator==(const LaunchOutcomeUnknown&) const = default;
};
struct LaunchEndedClean {
  bool operator==(const LaunchEndedClean&) const = default;
};
using LaunchOutcome = std::variant<LaunchOutcomeUnknown, LaunchEndedClean, core::Problem>;

struct PendingLaunch {
  std::string server_id;
  async::Clock::time_point started{};  // monotonic
  std::uint64_t started_unix = 0;      // the journal's stamp, when `journaled`
  LaunchOutcome outcome;
  // Rounds that listed the game during this launch: the first and the latest.
  std::optional<async::Clock::time_point> first_seen{};
  std::optional<async::Clock::time_point> last_seen{};
  bool battleye_seen = false;  // some round listed the anti-cheat starter
  // Rebuilt from the journal at start: the game may have been up since the launch already, so its
  // first sight counts from the launch until a round with a process list has been seen.
  bool first_sight_from_launch = false;
  bool restored = false;
  bool journaled = true;  // a journal with `started_unix` was written for this launch
};

// A launch whose outcome is known ends here: a clean end clears the launch problem, a problem
// replaces it. A launch still under way is left alone.
void settle_pending_launch(CoordinatorState& state);
void settle_pending_launch(GameState& game);

struct ModFilesCheck {
  std::string server_id;
  std::string mod_id;
  std::optional<std::string> local_version;  // the mod's local version when the check finished
  std::vector<core::ModFault> faults;
  core::ModCheckPhase phase = core::ModCheckPhase::Checking;
};

// The snapshot's mod check: the check of a mod of the readiness record's server; a finished check
// only while the mod's local version is still the one checked.
[[nodiscard]] std::optional<core::ModCheck> mod_check_view(const CoordinatorState& state);

// Whether a failing mods request still covers the mods of the readiness record's server, so that
// Steam is seen as starting rather than failing.
[[nodiscard]] bool note_mods_for_restart(const CoordinatorState& state,
                                         async::Clock::duration uptime);
[[nodiscard]] bool note_mods_for_restart(const ModsState& mods, const EvaluationState& evaluation,
                                         const core::Settings& settings,
                                         async::Clock::duration uptime);

}  // namespace kovra::runtime
