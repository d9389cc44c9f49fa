/*
 * Turns a readiness record into sorted lists of mod keys and decides from them when to restart
 * Steam and when to ask it for mods. The restart half moves a list from warned to pending in
 * repeated calls of decide_steam_restart, after which the caller confirms or declines it; lists
 * already offered are remembered and skipped. The request half expects start_mods_request before
 * the work and record_mods_request_result or end_mods_request after it, with the same server and
 * keys, and mods_request_due reads the record they leave. Time is passed in and all state lives in
 * the caller's records.
 */
#include "core/steam/steam_restart.h"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>

namespace kovra::core {
namespace {

using namespace std::chrono_literals;

// Readiness states in which the server's mods do not matter yet (or any more): BOOTING to
// DAYZ_UPDATE_REQUIRED, LAUNCHER_UPDATE_REQUIRED, LAUNCHING and RUNNING.
constexpr std::uint32_t kModsIrrelevantStates = 0x1827F;

// Transient failures 1 to 12 are retried every 10 seconds. The 13th is the first to raise attempts
// as well, so from there the slower back-off applies.
constexpr std::uint32_t kTransientFailureLimit = 12;
constexpr SinceStart kTransientRetry = 10s;
constexpr SinceStart kRecentFailure = 120s;
constexpr std::array<std::int64_t, 4> kBackoffFactors = {1, 2, 5, 15};

bool contains_key(const ModKeyList& keys, const ModKey& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// An empty wanted list counts as contained. Versions are compared too, so the same mod in another
// version is not a match.
bool all_in(const ModKeyList& wanted, const ModKeyList& keys) {
  return std::all_of(wanted.begin(), wanted.end(),
                     [&](const ModKey& k) { return contains_key(keys, k); });
}

// Stops at the maximum, since a wrap to 0 would make a long run of failures look like none.
std::uint32_t plus_one(std::uint32_t n) {
  return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1;
}

// Sorting makes lists comparable with ==, whatever order the readiness rows came in. The result is
// either absent or non-empty, so callers need no separate check for an empty list.
std::optional<ModKeyList> sorted_keys_where(const Readiness& readiness, auto&& pick) {
  ModKeyList keys;
  for (const auto& mod : readiness.mods) {
    if (pick(mod.state))
      keys.push_back(mod_entry_key(mod));
  }
  if (keys.empty())
    return std::nullopt;
  std::sort(keys.begin(), keys.end(), mod_key_less);
  return keys;
}

// A list already known keeps its place and is not moved to the newest end. At 16 lists the oldest
// is dropped, and that one could then be offered again.
void remember_offered(SteamRestartWatch& watch, const ModKeyList& mods) {
  if (std::find(watch.offered.begin(), watch.offered.end(), mods) != watch.offered.end())
    return;
  if (watch.offered.size() >= kRememberedUpdateSets)
    watch.offered.erase(watch.offered.begin());
  watch.offered.push_back(mods);
}

// A request without a server id matches no server, not even an empty id.
bool same_target(const ModsRequest& request, std::string_view server_id) {
  return request.server_id && *request.server_id == server_id;
}

}  // namespace

// ---- mod lists ------------------------------------------------------------------------------

bool mod_key_less(const ModKey& a, const ModKey& b) {
  // std::string compares bytes as unsigned values, and an absent optional orders first.
  return std::tie(a.id, a.version) < std::tie(b.id, b.version);
}

ModKey mod_entry_key(const ModEntry& mod) {
  return ModKey{mod.id, mod.server ? mod.server : mod.workshop};
}

std::optional<ModKeyList> mods_awaiting_update(const Readiness& readiness) {
  if (!std::holds_alternative<Problem::ModsUpdatePending>(readiness.notice.value))
    return std::nullopt;
  return sorted_keys_where(readiness, [](ModState s) { return s == ModState::UpdatePending; });
}

std::optional<ModKeyList> missing_mod_list(const Readiness& readiness) {
  // With an incomplete mod list, no answer is better than one that leaves mods out.
  if (readiness.mods_incomplete)
    return std::nullopt;
  // The state's number picks its bit in the mask, so the mask depends on the numeric order of the
  // readiness states.
  const auto bit = std::uint32_t{1} << static_cast<std::uint32_t>(readiness.state);
  if ((kModsIrrelevantStates & bit) != 0)
    return std::nullopt;
  return sorted_keys_where(readiness, [](ModState s) {
    switch (s) {
      case ModState::Missing:
      case ModState::Downloading:
      case ModState::UpdatePending:
      case ModState::Mismatch:
      case ModState::Unknown:
        return true;
      case ModState::Ready:
      case ModState::ServerUpdating:
      case ModState::ServerRejected:
        return false;
    }
    return false;
  });
}

std::optional<ModKeyList> auto_download_list(const Readiness& readiness, const Settings& settings) {
  if (!settings.auto_download_mods)
    return std::nullopt;
  if (!std::holds_alternative<PassportState::Accepted>(readiness.passport.value))
    return std::nullopt;
  const auto has_state = [&](ModState state) {
    return std::any_of(readiness.mods.begin(), readiness.mods.end(),
                       [&](const ModEntry& mod) { return mod.state == state; });
  };
  // A new mod needs the player's consent once; updates of mods they have do not.
  if (!settings.mods_consent && has_state(ModState::Missing))
    return std::nullopt;
  auto keys = missing_mod_list(readiness);
  if (!keys)
    return std::nullopt;
  // A mismatch is the server's to settle: downloading again would fetch the same version.
  std::erase_if(*keys, [&](const ModKey& key) {
    // Compares ids alone, so a key goes whatever version it carries.
    return std::any_of(readiness.mods.begin(), readiness.mods.end(), [&](const ModEntry& mod) {
      return mod.state == ModState::Mismatch && mod.id == key.id;
    });
  });
  if (keys->empty())
    return std::nullopt;
  return keys;
}

// ---- Steam restart --------------------------------------------------------------------------

RestartDecision decide_steam_restart(SteamRestartWatch& watch, const RestartInputs& in) {
  // A pending decision answers Nothing even when it is dropped here. A changed list therefore gets
  // its own warning on the next call at the earliest.
  if (watch.pending) {
    const bool still_wanted =
        in.auto_restart && !in.blocked && in.waiting && *in.waiting == *watch.pending;
    if (!still_wanted)
      watch.pending.reset();
    return RestartDecision::Nothing;
  }
  // Dropping the warning means that the full delay starts over once the list is back or the block
  // is gone.
  if (!in.waiting || !in.auto_restart || in.blocked) {
    watch.warned.reset();
    return RestartDecision::Nothing;
  }
  const ModKeyList& waiting = *in.waiting;
  if (std::find(watch.offered.begin(), watch.offered.end(), waiting) != watch.offered.end()) {
    watch.warned.reset();
    return RestartDecision::Nothing;
  }
  // With a restart at 100 s and a quiet period of 600 s, nothing is offered before 700 s, not even
  // a new list.
  if (watch.last_restart && in.now < *watch.last_restart + in.quiet_period) {
    watch.warned.reset();
    return RestartDecision::Nothing;
  }
  // A changed list starts the warning again.
  const SinceStart since =
      (watch.warned && watch.warned->mods == waiting) ? watch.warned->since : in.now;
  // A list first seen at 50 s with a delay of 30 s gives Warn up to 80 s and Restart from 80 s on.
  // A zero delay restarts on the first call.
  if (in.now < since + in.warn_delay) {
    watch.warned = RestartWarning{waiting, since};
    return RestartDecision::Warn;
  }
  // This must come before pending is set, because it clears pending. It also remembers the list
  // and starts the quiet period at the decision, before the restart is carried out.
  set_restart_watch(watch, waiting, in.now);
  watch.pending = waiting;
  return RestartDecision::Restart;
}

// On a mismatch the pending list stays; the next decide_steam_restart drops it if it is no longer
// wanted.
bool confirm_restart_warning(SteamRestartWatch& watch, const ModKeyList& current) {
  if (!watch.pending || *watch.pending != current)
    return false;
  watch.pending.reset();
  return true;
}

bool decline_restart_warning(SteamRestartWatch& watch) {
  // A pending list was remembered when it was decided, so only the mark has to go. The quiet
  // period that began then keeps running.
  if (watch.pending) {
    watch.pending.reset();
    return true;
  }
  if (watch.warned) {
    remember_offered(watch, watch.warned->mods);
    watch.warned.reset();
    return true;
  }
  return false;
}

// Nothing is remembered here, so a warned list may be warned about again later.
void clear_restart_state(SteamRestartWatch& watch) {
  watch.warned.reset();
  watch.pending.reset();
}

// Without mods this still starts the quiet period, but adds no list to the remembered ones.
void set_restart_watch(SteamRestartWatch& watch, const std::optional<ModKeyList>& mods,
                       SinceStart now) {
  watch.warned.reset();
  watch.pending.reset();
  watch.last_restart = now;
  if (mods)
    remember_offered(watch, *mods);
}

// ---- mods request ---------------------------------------------------------------------------

RequestDue mods_request_due(const ModsRequest& request, std::string_view server_id,
                            const std::optional<ModKeyList>& wanted,
                            const std::optional<ModKeyList>& comparison, SinceStart now,
                            SinceStart base) {
  const auto verdict = [&]() -> RequestVerdict {
    if (!wanted || request.unsupported)
      return RequestVerdict::Wait;
    // A comparison list replaces the request record as the yardstick: neither the back-off nor a
    // request in flight is looked at.
    if (comparison)
      return all_in(*wanted, *comparison) ? RequestVerdict::Wait : RequestVerdict::AskNew;
    // Another server or a key not yet asked for is due at once, even during a request or after a
    // refusal. This must stay ahead of the checks below, which concern the old keys.
    if (!same_target(request, server_id) || !all_in(*wanted, request.keys))
      return RequestVerdict::Ask;
    if (request.in_flight)
      return RequestVerdict::Wait;
    if (!request.last)
      return RequestVerdict::Ask;
    if (request.refused)
      return RequestVerdict::Wait;
    if (request.failures >= 1 && request.failures <= kTransientFailureLimit) {
      return now >= *request.last + kTransientRetry ? RequestVerdict::Ask : RequestVerdict::Wait;
    }
    // With a base of 60 s the waits are 60, 120, 300 and then 900 s for 1, 2, 3 and 4 or more
    // attempts. Attempts can be 0 here after reset_mods_request_failures, and subtracting 1 would
    // wrap around.
    const std::size_t index =
        std::min<std::size_t>(request.attempts == 0 ? 0 : request.attempts - 1, 3);
    return now >= *request.last + base * kBackoffFactors[index] ? RequestVerdict::Ask
                                                                : RequestVerdict::Wait;
  }();
  return RequestDue{verdict, wanted};
}

void start_mods_request(ModsRequest& request, std::string_view server_id, const ModKeyList& keys) {
  // Asking again for the same or fewer keys continues the old record, so its back-off survives.
  // The keys are still replaced, because the end and the result of a request are matched by the
  // exact list.
  if (same_target(request, server_id) && all_in(keys, request.keys)) {
    request.keys = keys;
    request.in_flight = true;
    return;
  }
  // A new target starts with a clean history; only the unsupported mark carries over.
  request.server_id = std::string(server_id);
  request.keys = keys;
  request.last.reset();
  request.attempts = 0;
  request.failures = 0;
  request.in_flight = true;
  request.refused = false;
}

// Ends a request without counting it: last, attempts and failures stay. The match keeps a late end
// of an older request from clearing the mark of a newer one.
void end_mods_request(ModsRequest& request, std::string_view server_id, const ModKeyList& keys) {
  if (same_target(request, server_id) && request.keys == keys)
    request.in_flight = false;
}

void record_mods_request_result(ModsRequest& request, std::string_view server_id,
                                const ModKeyList& keys, SinceStart now,
                                const std::optional<ModsJobProblem>& outcome) {
  if (same_target(request, server_id) && request.keys == keys) {
    request.in_flight = false;
    request.last = now;
    // Success counts as an attempt too, so mods that are still wanted afterwards are asked for at
    // growing intervals.
    if (!outcome) {
      request.refused = false;
      request.failures = 0;
      request.attempts = plus_one(request.attempts);
    } else if (std::holds_alternative<ModsJobProblem::SteamUnavailable>(outcome->value) ||
               std::holds_alternative<ModsJobProblem::SignedOut>(outcome->value)) {
      // Steam coming back is worth a quick retry; only a long run of such failures backs off.
      request.refused = false;
      if (request.failures >= kTransientFailureLimit)
        request.attempts = plus_one(request.attempts);
      request.failures = plus_one(request.failures);
    } else {
      request.refused = is_final_request_error(*outcome);
      request.failures = 0;
      request.attempts = plus_one(request.attempts);
    }
  }
  // Stands outside the match above because it concerns the library, not one request: even an
  // outdated result sets it.
  if (outcome && std::holds_alternative<ModsJobProblem::Unsupported>(outcome->value))
    request.unsupported = true;
}

// Without a last time the next check asks at once. A refusal is kept, and a request in flight is
// left to record its own end.
void reset_mods_request_backoff(ModsRequest& request) {
  if (!request.server_id || request.in_flight || request.refused)
    return;
  request.attempts = 0;
  request.failures = 0;
  request.last.reset();
}

// Leaves last and attempts alone, so the next wait follows the base interval instead of the 10 s
// retry.
void reset_mods_request_failures(ModsRequest& request, std::string_view server_id) {
  if (same_target(request, server_id))
    request.failures = 0;
}

bool mods_request_covers(const ModsRequest& request, std::string_view server_id,
                         RequestCoverMode mode, const ModKeyList& wanted, SinceStart now) {
  // Covers the list only while quick retries are going on, with 1 to 12 failures; after that the
  // request no longer stands in the way.
  if (!same_target(request, server_id) || request.failures < 1 ||
      request.failures > kTransientFailureLimit || mode == RequestCoverMode::Off) {
    return false;
  }
  if (mode == RequestCoverMode::RecentFailure)
    return request.last && now < *request.last + kRecentFailure;
  return all_in(wanted, request.keys);
}

bool is_final_request_error(const ModsJobProblem& problem) {
  if (std::holds_alternative<ModsJobProblem::Unsupported>(problem.value))
    return true;
  if (const auto* item = std::get_if<ModsJobProblem::ItemFailed>(&problem.value)) {
    return item->result == 9 || item->result == 15 || item->result == 54;
  }
  return false;
}

// The first problem stays until a final one replaces it, and the first final one stays for good.
// SteamUnavailable followed by ItemFailed with result 9 keeps the latter, and a later Unsupported
// does not replace it.
ModsJobProblem keep_final_request_error(const std::optional<ModsJobProblem>& kept,
                                        const ModsJobProblem& next) {
  if (!kept)
    return next;
  if (is_final_request_error(*kept) || !is_final_request_error(next))
    return *kept;
  return next;
}

}  // namespace kovra::core
