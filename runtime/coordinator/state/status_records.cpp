/*
 * Holds the small state steps for passport fetches, watched launches and mod checks. A new
 * passport entry is due at once; each call of step_passport_status then hands over a finished
 * result or tells its caller to start a fetch, so progress depends on repeated calls.
 * mod_check_view and note_mods_for_restart join records of different areas by server id and give
 * nothing, or false, when the ids differ. Where a function has two forms, the one taking
 * CoordinatorState only picks out the areas and forwards them.
 */
#include "runtime/coordinator/state/status_records.h"

#include "core/json/log_form.h"
#include "core/records/settings.h"
#include "core/snapshot/errors_json.h"
#include "core/steam/steam_restart.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

namespace kovra::runtime {

namespace {

// Entries made at the same time on different tasks never share a serial.
std::atomic<std::uint64_t> fetch_serial_counter{0};

// Merges the call operators of several lambdas into one visitor for std::visit. A new case in the
// variant without a matching lambda then fails to compile instead of being passed over.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::string display_text(const PassportFetchStatus& status) {
  return std::visit(Overloaded{
                        [](const PassportFetchStatus::FetchFailed& c) { return c.text; },
                        [](const PassportFetchStatus::Rejected& c) {
                          return fmt::format("{}: {}", c.label, core::log_form(c.error));
                        },
                        [](const PassportFetchStatus::NewerFormat& c) {
                          return fmt::format("newer format (schema {})", c.schema);
                        },
                        [](const PassportFetchStatus::PassportNewerFormat& c) {
                          return fmt::format("passport-{}: newer format (schema {})", c.revision,
                                             c.schema);
                        },
                    },
                    status.value);
}

PassportFetchStatus passport_fetch_status(std::string_view name, const core::DocumentError& error) {
  if (const auto* unknown = std::get_if<core::DocumentError::UnknownSchema>(&error.value)) {
    return {PassportFetchStatus::NewerFormat{unknown->schema}};
  }
  return {PassportFetchStatus::Rejected{error, std::string(name)}};
}

PassportStatusEntry new_passport_status_entry(std::string passport_url, std::string passport_key,
                                              std::uint64_t min_passport_revision,
                                              async::Clock::time_point now) {
  PassportStatusEntry entry;
  entry.passport_url = std::move(passport_url);
  entry.passport_key = std::move(passport_key);
  entry.next_check = now;
  entry.min_passport_revision = min_passport_revision;
  // fetch_add returns the value before the addition, so the first entry of the process gets serial
  // 0 and the next one 1.
  entry.fetch_serial = fetch_serial_counter.fetch_add(1);
  entry.stale = true;
  return entry;
}

PassportStatusView step_passport_status(PassportStatusEntry& entry, async::Clock::time_point now,
                                        async::Clock::duration grace) {
  PassportStatusView view;
  // The exchange empties the entry, so a result is handed over exactly once.
  view.pending_result = std::exchange(entry.pending_result, std::nullopt);
  // Must come after the exchange, as it looks at the result just taken: a step that delivers a
  // result starts no fetch, even when the check is due. A later step can start it.
  view.start_fetch = !view.pending_result && !entry.fetch_running && now >= entry.next_check;
  if (view.start_fetch) {
    // Set here, in the same step that answers start_fetch, so the next step does not ask for a
    // second fetch while this one runs.
    entry.fetch_running = true;
  }
  // With next_check at 100 s and a grace of 30 s, a check not made turns stale after 130 s; at
  // exactly 130 s it is not yet stale.
  view.stale = entry.stale || now > async::saturating_add(entry.next_check, grace);
  view.newer_format = entry.newer_format;
  view.last_error = entry.last_error;
  return view;
}

// Leaves fetch_running and a waiting result alone, so the next step still takes that result before
// the delay is over.
void postpone_passport_check(PassportStatusEntry& entry, async::Clock::time_point now,
                             async::Clock::duration delay) {
  entry.stale = true;
  entry.next_check = async::saturating_add(now, delay);
}

bool server_listed_with_passport(const std::vector<core::Server>& servers, std::string_view id,
                                 std::string_view passport_url, std::string_view passport_key,
                                 std::uint64_t min_passport_revision) {
  // All four values must match on one and the same server: an id that is still listed but now has
  // another passport URL, key or minimum revision does not count.
  return std::ranges::any_of(servers, [&](const core::Server& server) {
    return server.id == id && server.passport_url == passport_url &&
           server.passport_key == passport_key &&
           server.min_passport_revision == min_passport_revision;
  });
}

bool passport_entry_listed(const std::vector<core::Server>& servers, std::string_view server_id,
                           const PassportStatusEntry& entry) {
  return server_listed_with_passport(servers, server_id, entry.passport_url, entry.passport_key,
                                     entry.min_passport_revision);
}

bool lookup_server_status(const CoordinatorState& state, std::string_view server_id,
                          const core::PassportState& passport) {
  return lookup_server_status(server_list_area(state), server_id, passport);
}

bool lookup_server_status(const ServerListState& server_list, std::string_view server_id,
                          const core::PassportState& passport) {
  // Only an accepted passport can be out of date here; every other case answers false.
  const auto* accepted = std::get_if<core::PassportState::Accepted>(&passport.value);
  if (accepted == nullptr) {
    return false;
  }
  const auto& passports = server_list.revisions.passports;
  const auto known = passports.find(std::string(server_id));
  // Strictly below: accepted revision 5 with 7 known is out of date at once, while 7 with 7 goes
  // on to the newer-format note.
  if (known != passports.end() && accepted->revision < known->second) {
    return true;
  }
  const auto entry = server_list.passport_statuses.find(std::string(server_id));
  if (entry == server_list.passport_statuses.end() || !entry->second.newer_format) {
    return false;
  }
  // The second half of the note is its revision. A note for revision 6 says nothing once 7 is
  // known; a note for 7 or 8 still counts.
  if (known != passports.end() && entry->second.newer_format->second < known->second) {
    return false;
  }
  // The entry keeps the parameters it was made with, so a note from before the server's passport
  // details changed is ignored.
  return passport_entry_listed(server_list.servers, server_id, entry->second);
}

std::optional<NewerFormatNote> current_newer_format_note(const std::optional<NewerFormatNote>& note,
                                                         bool accepted_known,
                                                         std::uint64_t accepted) {
  // Equal revisions keep the note: one for revision 7 stays while 7 is accepted and goes once 8
  // is.
  if (note && accepted_known && note->second < accepted) {
    return std::nullopt;
  }
  return note;
}

core::DocumentError clone_document_status(const core::DocumentError& error) {
  return error;
}

core::Readiness new_readiness_record(std::string server_id, core::ReadinessState state,
                                     core::Problem notice) {
  core::Readiness readiness;
  readiness.server_id = std::move(server_id);
  readiness.state = state;
  readiness.notice = std::move(notice);
  return readiness;
}

void settle_pending_launch(CoordinatorState& state) {
  settle_pending_launch(game_area(state));
}

void settle_pending_launch(GameState& game) {
  if (!game.pending_launch ||
      std::holds_alternative<LaunchOutcomeUnknown>(game.pending_launch->outcome)) {
    return;
  }
  // Moved out before the reset, which destroys the pending launch together with its outcome.
  auto outcome = std::move(game.pending_launch->outcome);
  game.pending_launch.reset();
  if (auto* problem = std::get_if<core::Problem>(&outcome)) {
    game.launch_problem = std::move(*problem);
  } else {
    game.launch_problem.reset();
  }
}

std::optional<core::ModCheck> mod_check_view(const CoordinatorState& state) {
  const auto& check = mods_area(state).mod_files_check;
  const auto& readiness = evaluation_area(state).readiness;
  // The check and the readiness record are kept in separate areas and can belong to different
  // servers; such a check is not shown.
  if (!check || !readiness || check->server_id != readiness->server_id) {
    return std::nullopt;
  }
  const auto mod = std::ranges::find(readiness->mods, check->mod_id, &core::ModEntry::id);
  if (mod == readiness->mods.end()) {
    return std::nullopt;
  }
  // local_version belongs to the finished check, so it is compared only in phase Done. In any
  // other phase the check is shown whatever version the mod has.
  if (check->phase == core::ModCheckPhase::Done && mod->local != check->local_version) {
    return std::nullopt;
  }
  return core::ModCheck{.id = check->mod_id, .phase = check->phase, .faults = check->faults};
}

bool note_mods_for_restart(const CoordinatorState& state, async::Clock::duration uptime) {
  return note_mods_for_restart(mods_area(state), evaluation_area(state), settings_area(state),
                               uptime);
}

// Works in two stages: a cheap question with an empty key list first, then, only if that is
// covered, the real one with the mode and keys that fit the readiness record.
bool note_mods_for_restart(const ModsState& mods, const EvaluationState& evaluation,
                           const core::Settings& settings, async::Clock::duration uptime) {
  const auto& server_id = mods.mods_server_id;
  const auto& readiness = evaluation.readiness;
  // The mods area must speak of the same server as the readiness record, otherwise a failure for
  // one server would be applied to the mods of another.
  if (!server_id || !readiness || readiness->server_id != *server_id) {
    return false;
  }
  const auto since_start = std::chrono::duration_cast<core::SinceStart>(uptime);
  // An empty list is covered by any failing request of this server: when even that is not, no
  // mode is, and the mod lists need not be worked out (this runs on every publish).
  if (!core::mods_request_covers(mods.mods_backoff, *server_id, core::RequestCoverMode::SameKeys,
                                 {}, since_start)) {
    return false;
  }
  // Stays Off when there is no download list and the conditions below do not hold either.
  auto mode = core::RequestCoverMode::Off;
  auto wanted = core::auto_download_list(*readiness, settings);
  if (wanted) {
    // A list to download exists, so its own keys are what the failing request has to cover.
    mode = core::RequestCoverMode::SameKeys;
  } else if (settings.auto_download_mods &&
             (readiness->state == core::ReadinessState::SteamLoginRequired ||
              readiness->state == core::ReadinessState::DayzUpdateRequired) &&
             std::holds_alternative<core::PassportState::Accepted>(readiness->passport.value) &&
             !readiness->mods_incomplete) {
    // Reached without a list, while Steam needs a login or the game an update. The passport is
    // accepted and the mod list complete, so the final call asks for a recent failure with an
    // empty key list.
    mode = core::RequestCoverMode::RecentFailure;
  }
  return core::mods_request_covers(mods.mods_backoff, *server_id, mode,
                                   wanted.value_or(core::ModKeyList{}), since_start);
}

}  // namespace kovra::runtime
