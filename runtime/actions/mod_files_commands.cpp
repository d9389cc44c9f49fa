/*
 * Checks one mod's files on disk and repairs a mod by making Steam fetch it again. check_mod_files
 * marks a check as running, scans without holding the state, and stores the faults if its record
 * is still the current one. redownload_mod closes Steam, has the Workshop item forgotten and
 * starts Steam, holding the process lock and the start lock throughout. Both meet in
 * mod_files_check, whose phase keeps a new check from starting during either. Decisions and the
 * writes that depend on them share one with_areas section, and all waiting happens outside it.
 */
#include "runtime/actions/mod_files_commands.h"

#include "core/json/log_form.h"
#include "core/snapshot/mods_json.h"
#include "core/steam/steam_restart.h"
#include "platform/steam/steam_client.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/coordinator/state/updates_state.h"
#include "runtime/ops/blocking_jobs.h"
#include "runtime/ops/program_starts.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/steam/mods_request.h"
#include "runtime/steam/mods_restart_ops.h"
#include "runtime/steam/steam_process.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

namespace kovra::runtime {

std::string mod_files_line(std::string_view mod_id, const ModFilesCheck& check,
                           const core::ModFilesScan& scan) {
  return fmt::format("mod {} files: {} ({} bytes on disk, Steam recorded {})", mod_id,
                     core::log_form(check.faults), scan.total_size,
                     core::log_form(scan.manifest_size));
}

asio::awaitable<ActionResult> check_mod_files(ModFilesPort port, std::string mod_id) {
  // Carries the decision out of the state section, so that publishing, answering and scanning
  // happen after it.
  struct Begin {
    bool busy = false;
    std::optional<core::Problem> refused;
    std::optional<core::GameInstall> install;
  };
  Begin begin = port.with_areas([&](ModFilesAreas& a) {
    Begin out;
    // A check or re-download under way counts as busy whichever mod it is for; only a finished
    // record may be replaced.
    if (a.mods.mod_files_check && a.mods.mod_files_check->phase != core::ModCheckPhase::Done) {
      out.busy = true;
      return out;
    }
    auto mod = selected_server_mod(port.steam(), a, mod_id, core::Action::CheckModFiles);
    if (!mod) {
      out.refused = std::move(mod.error());
      return out;
    }
    if (mod->state == core::ModState::Missing || mod->state == core::ModState::Downloading) {
      out.refused =
          port.action_failed_static(core::Action::CheckModFiles, "the mod is not on disk");
      return out;
    }
    if (!a.evaluation.game_install) {
      out.refused = port.action_failed_static(core::Action::CheckModFiles, "game not found");
      return out;
    }
    out.install = a.evaluation.game_install;
    // Set in the same section as the busy test, so two requests cannot both start a scan.
    a.mods.mod_files_check = ModFilesCheck{std::move(mod->server_id),
                                           mod_id,
                                           std::move(mod->local),
                                           {},
                                           core::ModCheckPhase::Checking};
    return out;
  });
  if (begin.busy) {
    // A request that finds a check under way is answered as a success and starts nothing.
    co_return ActionResult{};
  }
  if (begin.refused) {
    co_return std::unexpected(std::move(*begin.refused));
  }
  port.publish();

  auto scanning = retry_scan_mod_files(port.env(), port.platform(), *begin.install, mod_id);
  const OpResult<core::ModFilesScan> scan = co_await std::move(scanning);

  enum class End : std::uint8_t { Checked, Failed, Changed };
  std::string line;
  const End end = port.with_areas([&](ModFilesAreas& a) {
    if (!scan) {
      // Dropping the record keeps a failed scan from leaving the phase at Checking, which would
      // make each later check look busy.
      a.mods.mod_files_check.reset();
      return End::Failed;
    }
    auto& check = a.mods.mod_files_check;
    // The state may have moved on during the scan. The faults are stored only if the record is
    // still for this mod and still checking; otherwise they could overwrite someone else's result.
    if (!check || check->mod_id != mod_id || check->phase != core::ModCheckPhase::Checking) {
      return End::Changed;
    }
    check->faults = core::check_mod_folder(*scan);
    check->phase = core::ModCheckPhase::Done;
    // Built here, while the record is at hand, and logged after the section.
    line = mod_files_line(mod_id, *check, *scan);
    return End::Checked;
  });
  port.publish();
  switch (end) {
    case End::Checked:
      port.log_line(line);
      co_return ActionResult{};
    case End::Failed:
      co_return std::unexpected(port.action_failed(
          core::Action::CheckModFiles, no_value_words(sites::scan_mod_files, scan.error())));
    case End::Changed:
      break;
  }
  co_return std::unexpected(port.action_failed_static(core::Action::CheckModFiles, "changed"));
}

namespace {

// The re-download's flags and the check record are settled on every way out, a dropped task
// included: no other Steam action stays refused, and a failed repair leaves the check finished.
class RedownloadEnd {
 public:
  RedownloadEnd(ModFilesPort port, std::string mod_id)
      : port_(std::move(port)), mod_id_(std::move(mod_id)) {}
  RedownloadEnd(const RedownloadEnd&) = delete;
  RedownloadEnd& operator=(const RedownloadEnd&) = delete;
  // Leaving without an explicit finish counts as a failure.
  ~RedownloadEnd() { finish(false); }

  void finish(bool succeeded) {
    // port_ doubles as the mark that the end is still due: finish resets it, so the destructor's
    // call after an explicit finish does nothing.
    if (!port_) {
      return;
    }
    port_->with_areas([&](ModFilesAreas& a) {
      a.steam.steam_restarting = false;
      a.steam.mod_removal_active = false;
      // After a success the faults describe files that were removed, so the record goes. After a
      // failure it stays with its faults, and only if it is this mod's.
      if (succeeded) {
        a.mods.mod_files_check.reset();
      } else if (a.mods.mod_files_check && a.mods.mod_files_check->mod_id == mod_id_) {
        a.mods.mod_files_check->phase = core::ModCheckPhase::Done;
      }
    });
    port_->publish();
    port_.reset();
  }

 private:
  std::optional<ModFilesPort> port_;
  std::string mod_id_;
};

// A copy of the install the repair was accepted for, so later steps do not depend on the state
// staying the same.
struct Accepted {
  core::GameInstall install;
};

// Steps that need the state: the refusals in their order, then the acceptance and the start of
// the repair in the same section.
std::expected<Accepted, core::Problem> accept_redownload(const ModFilesPort& port, ModFilesAreas& a,
                                                         std::string_view mod_id,
                                                         core::SinceStart uptime) {
  constexpr auto action = core::Action::RedownloadMod;
  if (a.game.game_running || a.game.pending_launch) {
    return std::unexpected(core::Problem{core::Problem::Running{}});
  }
  if (a.updates.update_installing) {
    return std::unexpected(core::Problem{core::Problem::LauncherUpdating{}});
  }
  auto mod = selected_server_mod(port.steam(), a, mod_id, action);
  if (!mod) {
    return std::unexpected(std::move(mod.error()));
  }
  if (!a.evaluation.game_install) {
    return std::unexpected(port.action_failed_static(action, "game not found"));
  }
  // Null when there is no matching record. The repair may then still go ahead if the last checkup
  // named the mod, so a request needs one of the two as its ground.
  ModFilesCheck* checked =
      find_checked_mod_entry(a.mods.mod_files_check, mod->server_id, mod_id, mod->local);
  const bool by_checkup = last_check_has_mod(a.network.checkup, mod->server_id, mod_id);
  if (checked == nullptr && !by_checkup) {
    return std::unexpected(port.action_failed_static(action, "the mod's files were not looked at"));
  }
  // Every refusal lies above this point, so a refused request leaves the state untouched.
  if (checked != nullptr) {
    checked->phase = core::ModCheckPhase::Redownloading;
  }
  // Stays empty while no readiness has been evaluated.
  std::optional<core::ModKeyList> waiting;
  if (a.evaluation.readiness) {
    waiting = core::mods_awaiting_update(*a.evaluation.readiness);
  }
  core::set_restart_watch(a.steam.steam_restart_watch, waiting, uptime);
  a.steam.steam_restarting = true;
  a.steam.mod_removal_active = true;
  return Accepted{*a.evaluation.game_install};
}

}  // namespace

asio::awaitable<ActionResult> redownload_mod(ModFilesPort port, std::string mod_id) {
  constexpr auto action = core::Action::RedownloadMod;
  bool woke = false;
  ActionResult outcome;
  {
    // This block bounds the two locks: they are held until Steam has been started and are released
    // before readiness is woken.
    const SteamPort steam = port.steam();
    auto taking_process = steam.lock_process();
    const std::optional<async::AsyncMutex::Guard> process_guard =
        co_await std::move(taking_process);
    auto taking_start = steam.lock_steam_start();
    const std::optional<async::AsyncMutex::Guard> start_guard = co_await std::move(taking_start);
    // A missing guard means the wait for that lock was cancelled.
    if (!process_guard || !start_guard) {
      co_return std::unexpected(lock_wait_cancelled());
    }

    auto listing = retry_list_running_processes_in_redownload_mod(port.env(), port.platform());
    const OpResult<ProcessNames> first = co_await std::move(listing);
    // Without a process list a running game cannot be ruled out, so nothing is touched.
    if (!first || !*first) {
      co_return std::unexpected(
          port.action_failed_static(action, "the process list could not be read"));
    }
    if (platform::is_game_process(**first) || platform::is_battleye_launcher_process(**first)) {
      co_return std::unexpected(core::Problem{core::Problem::Running{}});
    }
    const auto uptime = std::chrono::duration_cast<core::SinceStart>(port.uptime());
    auto accepted = port.with_areas(
        [&](ModFilesAreas& a) { return accept_redownload(port, a, mod_id, uptime); });
    if (!accepted) {
      co_return std::unexpected(std::move(accepted.error()));
    }
    port.publish();
    // Declared after the lock guards and so destroyed before them: the flags are settled while
    // both locks are still held. It is created only after acceptance, so a refused request does
    // not clear flags it never set.
    RedownloadEnd end(port, mod_id);

    co_await stop_mods_request(steam);
    const bool steam_was_running = platform::is_steam_process(**first);

    auto finding = find_steam_for_action(steam, action);
    const auto steam_dir = co_await std::move(finding);
    if (!steam_dir) {
      end.finish(false);
      co_return std::unexpected(steam_dir.error());
    }
    bool closed_in_time = true;
    // A Steam that was not running needs no closing, and closed_in_time stays true.
    if (steam_was_running) {
      auto closing = close_steam(steam, *steam_dir, action);
      const auto closed = co_await std::move(closing);
      // An error ends the repair here, while a plain false, not closed in time, goes on: the
      // removal is skipped but the start step still runs.
      if (!closed) {
        end.finish(false);
        co_return std::unexpected(closed.error());
      }
      closed_in_time = *closed;
    }

    // Closing Steam takes time, so the first list is out of date and the processes are listed
    // again just before the removal.
    auto relisting = retry_list_running_processes_in_redownload_mod_2(port.env(), port.platform());
    const OpResult<ProcessNames> second = co_await std::move(relisting);
    const bool listed = second && *second;
    // A Steam that came back would write its Workshop manifest over the removal.
    const bool steam_back = listed && platform::is_steam_process(**second);
    // An unreadable second list counts as a running game, so files are not removed on a guess.
    const bool game_active = !listed || platform::is_game_process(**second) ||
                             platform::is_battleye_launcher_process(**second);

    ActionResult removed;
    // A Steam that is still open is reported before a running game when both hold.
    if (!closed_in_time || steam_back) {
      removed = std::unexpected(port.action_failed_static(action, kSteamNotClosedText));
    } else if (game_active) {
      removed = std::unexpected(core::Problem{core::Problem::Running{}});
    } else {
      auto forgetting =
          run_forget_workshop_item_job(port.env(), port.platform(), accepted->install, mod_id);
      const JobOutcome<void> forgot = co_await std::move(forgetting);
      if (!forgot) {
        removed = std::unexpected(port.action_failed(action, forgot.error()));
      }
    }

    // The removal is over, so its flag goes before Steam starts; steam_restarting stays set until
    // finish.
    port.with_areas([](ModFilesAreas& a) { a.steam.mod_removal_active = false; });
    port.with_areas(
        [](ModFilesAreas& a) { core::reset_mods_request_backoff(a.mods.mods_backoff); });

    // Steam is started again whatever the removal gave: the launcher never leaves it closed.
    auto starting = retry_start_steam_in_redownload_mod(port.env(), port.platform(), *steam_dir);
    const ActionOutcome start = co_await std::move(starting);
    const ActionResult started = side_effect_answer(port, action, start);
    co_await mark_steam_phase(steam, steam_phase_started);
    woke = true;

    // If both steps failed, the answer carries the removal's problem; the failed start was already
    // logged by side_effect_answer.
    if (!removed) {
      outcome = removed;
    } else if (!started) {
      outcome = started;
    } else {
      port.log_line(fmt::format("removed mod {} and started Steam to fetch it again", mod_id));
    }
    // The explicit call is what tells success from failure; the destructor alone would report a
    // failure.
    end.finish(outcome.has_value());
  }
  // Set only once a start was tried, so a request that ended earlier does not get here.
  if (woke) {
    port.wake_readiness();
  }
  co_return outcome;
}

}  // namespace kovra::runtime
