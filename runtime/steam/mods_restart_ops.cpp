/*
 * Decides from the current state whether mods can be asked for, when to ask without the player and
 * when a Steam restart for them is due; the caller gets an answer and carries it out.
 * start_mods_download_task chooses between a request and a stop, and build_mods_request later
 * confirms that the request still fits. They share the backoff record, and the count of running
 * mods tasks links them to offer_steam_restart, which treats a restart as blocked while that count
 * is not zero. Functions given a SteamAreas work on the caller's view of the state; those that
 * need it otherwise enter with_areas themselves.
 */
#include "runtime/steam/mods_restart_ops.h"

#include "platform/steam/steam_client.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/status_records.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/coordinator/state/updates_state.h"

#include <algorithm>
#include <chrono>

namespace kovra::runtime {

namespace {

constexpr std::string_view kNotAvailable = "not available here";
// The readiness problem's own words: without Steam there is nothing to download through.
constexpr std::string_view kSteamNotFound = "Steam not found";
constexpr std::string_view kNothingToDownload = "nothing to download";
constexpr std::string_view kNoServerSelected = "no server selected";
constexpr std::string_view kNotAModOfTheServer = "not a mod of the selected server";
constexpr std::string_view kPlayerWarned = "Steam restart for mod updates: player warned";

bool mods_unavailable(const SteamAreas& a) {
  return !a.evaluation.steam_api_present || a.mods.mods_backoff.unsupported;
}

// Steam is busy with something that a mods request would disturb.
bool requests_held(const SteamAreas& a) {
  return a.game.pending_launch.has_value() || a.game.game_running || a.steam.steam_restarting ||
         a.updates.update_installing;
}

// Every mod of `wanted` is in `list` with the same version (both absent counting as the same).
bool all_in(const core::ModKeyList& wanted, const core::ModKeyList& list) {
  return std::ranges::all_of(
      wanted, [&](const core::ModKey& mod) { return std::ranges::find(list, mod) != list.end(); });
}

// The readiness record when it belongs to `server_id`.
const core::Readiness* readiness_for(const SteamAreas& a, std::string_view server_id) {
  return a.evaluation.readiness && a.evaluation.readiness->server_id == server_id
             ? &*a.evaluation.readiness
             : nullptr;
}

bool restart_warning_shown(const core::SteamRestartWatch& watch) {
  return watch.warned.has_value() || watch.pending.has_value();
}

}  // namespace

// The order decides which refusal the player gets: Steam missing or unavailable, then a running or
// launching game, then nothing to download. The last also covers no selected server and a
// readiness record of another server.
std::expected<std::pair<std::string, core::ModKeyList>, core::Problem> check_mods_download(
    const SteamPort& port, const SteamAreas& a) {
  if (a.evaluation.steam_not_found || mods_unavailable(a)) {
    return std::unexpected(port.action_failed_static(
        core::Action::DownloadMods, a.evaluation.steam_not_found ? kSteamNotFound : kNotAvailable));
  }
  if (a.game.game_running || a.game.pending_launch) {
    return std::unexpected(core::Problem{core::Problem::Running{}});
  }
  const core::Server* server = effective_server(a.server_list, a.settings);
  if (server != nullptr) {
    if (const auto* readiness = readiness_for(a, server->id)) {
      if (auto missing = core::missing_mod_list(*readiness)) {
        return std::pair{server->id, std::move(*missing)};
      }
    }
  }
  return std::unexpected(port.action_failed_static(core::Action::DownloadMods, kNothingToDownload));
}

// Two refusals are kept apart: no server selected, and a mod that is not in the server's list. A
// readiness record of another server leads to the second.
std::expected<SelectedMod, core::Problem> selected_server_mod(const SteamPort& port,
                                                              const SteamAreas& a,
                                                              std::string_view mod_id,
                                                              core::Action action) {
  const core::Server* server = effective_server(a.server_list, a.settings);
  if (server == nullptr) {
    return std::unexpected(port.action_failed_static(action, kNoServerSelected));
  }
  if (const auto* readiness = readiness_for(a, server->id)) {
    const auto row = std::ranges::find(readiness->mods, mod_id, &core::ModEntry::id);
    if (row != readiness->mods.end()) {
      return SelectedMod{.server_id = server->id, .state = row->state, .local = row->local};
    }
  }
  return std::unexpected(port.action_failed_static(action, kNotAModOfTheServer));
}

// The local version must match too, so a check of version 5 is not found once the caller passes
// version 6. The pointer leads into `check` and lasts only as long as the value there.
ModFilesCheck* find_checked_mod_entry(std::optional<ModFilesCheck>& check,
                                      std::string_view server_id, std::string_view mod_id,
                                      const std::optional<std::string>& local) {
  if (!check || check->server_id != server_id || check->mod_id != mod_id ||
      check->local_version != local || check->phase != core::ModCheckPhase::Done) {
    return nullptr;
  }
  return &*check;
}

// Only a finished checkup of this very server counts; one in another phase gives false even if its
// findings already name the mod as damaged.
bool last_check_has_mod(const std::optional<core::Checkup>& checkup, std::string_view server_id,
                        std::string_view mod_id) {
  if (!checkup || checkup->phase != core::CheckupPhase::Done || checkup->server_id != server_id) {
    return false;
  }
  return std::ranges::any_of(checkup->findings, [&](const core::Finding& finding) {
    const auto* damaged = std::get_if<core::Finding::ModDamaged>(&finding.value);
    return damaged != nullptr && damaged->id == mod_id;
  });
}

// This is more than a question: a refusal ends the backoff entry for `mods`, and a sufficient
// running request is marked as started again. Only the answer with an install leaves the record
// untouched.
std::optional<core::GameInstall> build_mods_request(const SteamPort& port,
                                                    std::string_view server_id,
                                                    const core::ModKeyList& mods, bool automatic,
                                                    bool check_running) {
  return port.with_areas([&](SteamAreas& a) -> std::optional<core::GameInstall> {
    const core::Server* server = effective_server(a.server_list, a.settings);
    const bool still_selected = server != nullptr && server->id == server_id;
    const bool allowed = !mods_unavailable(a) && !requests_held(a);
    std::optional<core::ModKeyList> needed;
    if (const auto* readiness = readiness_for(a, server_id)) {
      needed = automatic ? core::auto_download_list(*readiness, a.settings)
                         : core::missing_mod_list(*readiness);
    }
    // The request may ask for more than is needed, but not less: for [A, B], a need of [A] passes,
    // while [A, C] is called off. So is a need for A in another version.
    const bool covered = needed && all_in(*needed, mods);

    if (check_running && a.mods.mods_request && a.mods.mods_request->server_id == server_id &&
        needed && all_in(*needed, a.mods.mods_request->mods)) {
      // The running request already asks for everything: let it go on.
      core::start_mods_request(a.mods.mods_backoff, server_id, a.mods.mods_request->mods);
      return std::nullopt;
    }
    if (!a.evaluation.game_install || !(still_selected && allowed && covered)) {
      core::end_mods_request(a.mods.mods_backoff, server_id, mods);
      return std::nullopt;
    }
    return a.evaluation.game_install;
  });
}

// Adds nothing to the count: start_mods_download_task has already raised it, and this object only
// owes the decrement.
ModsTaskCount::ModsTaskCount(SteamPort port) : port_(std::move(port)) {}

ModsTaskCount::~ModsTaskCount() {
  // A holder without a port owes nothing, and the test inside keeps the count from going below
  // zero.
  if (port_) {
    port_->with_areas([](SteamAreas& a) {
      if (a.mods.mods_tasks_running > 0) {
        --a.mods.mods_tasks_running;
      }
    });
  }
}

ModsTaskStart start_mods_download_task(const SteamPort& port, std::string_view server_id,
                                       bool missing, std::optional<core::ModKeyList> auto_list) {
  const auto now = port.since_start();
  ModsTaskStart start;
  port.with_areas([&](SteamAreas& a) {
    // A due request wins over a stop. If a request for server A runs and one for B is due, the
    // answer is Request, and ask_steam_for_mods ends A's request itself; if nothing is due for B,
    // the answer is Stop, even while new requests are held.
    const bool stop =
        a.mods.mods_request && (a.mods.mods_request->server_id != server_id || !missing);
    if (!mods_unavailable(a) && !requests_held(a)) {
      std::optional<core::ModKeyList> current;
      if (a.mods.mods_request && a.mods.mods_request->server_id == server_id) {
        current = a.mods.mods_request->mods;
      }
      const auto due = core::mods_request_due(
          a.mods.mods_backoff, server_id, auto_list, current, now,
          std::chrono::duration_cast<core::SinceStart>(port.config().mods_request_backoff));
      if (due.verdict != core::RequestVerdict::Wait && auto_list) {
        core::start_mods_request(a.mods.mods_backoff, server_id, *auto_list);
        // Raised in the same step as the decision, so that offer_steam_restart cannot find a count
        // of zero before the task has begun.
        ++a.mods.mods_tasks_running;
        start.kind = ModsTaskStart::Kind::Request;
        return;
      }
    }
    if (stop) {
      start.kind = ModsTaskStart::Kind::Stop;
    }
  });
  if (start.kind == ModsTaskStart::Kind::Request) {
    start.server_id = std::string(server_id);
    // Kind::Request is set only with a list present, so `auto_list` has a value here. The count
    // raised above now belongs to `start.count`, whose destructor lowers it.
    start.mods = std::move(*auto_list);
    start.count.emplace(port);
  }
  return start;
}

std::optional<core::ModKeyList> offer_steam_restart(const SteamPort& port,
                                                    std::optional<core::ModKeyList> awaiting,
                                                    bool battleye_absent) {
  const auto now = port.since_start();
  // Copied first, because `awaiting` is moved into the inputs below and the list is still needed
  // for the answer.
  std::optional<core::ModKeyList> restart_list = awaiting;
  struct Step {
    core::RestartDecision decision = core::RestartDecision::Nothing;
    bool changed = false;
  };
  const Step step = port.with_areas([&](SteamAreas& a) {
    // Read before decide_steam_restart works on the watch; comparing it with the value afterwards
    // tells whether the warning came or went.
    const bool before = restart_warning_shown(a.steam.steam_restart_watch);
    // Blocked until shown otherwise. note_mods_for_restart is reached only when none of the other
    // conditions stands in the way, and its result then has the last word.
    bool blocked = true;
    if (battleye_absent && a.game.window_focused && !a.steam.steam_restarting &&
        !a.updates.update_installing && !a.game.pending_launch && !a.mods.mods_request &&
        a.mods.mods_tasks_running == 0) {
      blocked = note_mods_for_restart(a.mods, a.evaluation, a.settings, port.uptime());
    }
    const auto& config = port.config();
    const core::RestartInputs inputs{
        .waiting = std::move(awaiting),
        .now = now,
        .warn_delay = std::chrono::duration_cast<core::SinceStart>(config.steam_restart_wait),
        .quiet_period = std::chrono::duration_cast<core::SinceStart>(config.steam_restart_hold),
        .auto_restart = a.settings.steam_restart_auto,
        .blocked = blocked,
    };
    const auto decision = core::decide_steam_restart(a.steam.steam_restart_watch, inputs);
    return Step{decision, before != restart_warning_shown(a.steam.steam_restart_watch)};
  });
  // A Warn while the warning is already shown leaves `changed` false, so the line is logged when
  // the warning appears and not on each call. Publishing also follows when the warning goes away.
  if (step.decision == core::RestartDecision::Warn && step.changed) {
    port.log_line(kPlayerWarned);
  }
  if (step.changed) {
    port.publish();
  }
  if (step.decision == core::RestartDecision::Restart) {
    return restart_list;
  }
  return std::nullopt;
}

// Without a process list the answer is false: not knowing counts as running. With a list, both the
// game and the BattlEye launcher must be absent.
bool game_not_running(const std::optional<std::vector<std::string>>& processes) {
  return processes && !platform::is_game_process(*processes) &&
         !platform::is_battleye_launcher_process(*processes);
}

}  // namespace kovra::runtime
