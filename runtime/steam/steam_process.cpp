/*
 * Finds, closes and restarts the Steam client for the launcher's actions. A restart withdraws the
 * pending offer and raises a flag in the shared state, ends the mods request, then runs the
 * look-up, the close and the start in that order, and a failure at one of these ends it. Closing
 * and starting both record a phase in the sign-in tracker, under a lock of its own. State is
 * touched only in short with_areas sections, never across a co_await.
 */
#include "runtime/steam/steam_process.h"

#include "platform/steam/steam_client.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/ops/program_starts.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/steam/mods_request.h"

#include <optional>
#include <utility>

namespace kovra::runtime {

void apply_steam_phase(core::SteamSignInTracker& tracker, SteamPhaseUpdate update) {
  tracker.phase =
      update == SteamPhaseUpdate::Closed ? core::kSteamPhaseClosed : core::kSteamPhaseStarted;
}

asio::awaitable<void> mark_steam_phase(SteamPort port, SteamPhaseUpdate update) {
  auto locking = port.lock_steam_phase();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  // Without the lock the phase stays as it was and the caller is not told; a close or restart
  // carries on regardless.
  if (!guard) {
    co_return;
  }
  port.with_areas(
      [update](SteamAreas& areas) { apply_steam_phase(areas.steam.steam_sign_in, update); });
}

asio::awaitable<std::expected<std::filesystem::path, core::Problem>> find_steam_for_action(
    SteamPort port, core::Action action) {
  if (action != core::Action::RedownloadMod) {
    const bool removing =
        port.with_areas([](const SteamAreas& areas) { return areas.steam.mod_removal_active; });
    if (removing) {
      co_return std::unexpected(port.action_failed_static(action, kModRemovalText));
    }
  }
  auto looking = retry_find_steam_dir_in_steam_action(port.env(), port.platform());
  const OpResult<SteamDir> found = co_await std::move(looking);
  // Two levels to unwrap: an outer failure means the look-up itself gave no answer, while a good
  // outcome holding no folder means Steam is not installed where it was looked for.
  if (!found) {
    co_return std::unexpected(port.action_failed(
        action, no_value_words(sites::find_steam_dir_in_steam_action, found.error())));
  }
  if (!*found) {
    co_return std::unexpected(core::Problem{core::Problem::SteamNotFound{}});
  }
  co_return **found;
}

asio::awaitable<std::expected<bool, core::Problem>> close_steam(SteamPort port,
                                                                std::filesystem::path steam_dir,
                                                                core::Action action) {
  // Marked before the shut-down command goes out, so the phase already reads Closed while Steam is
  // on its way down. It stays Closed if the command fails.
  co_await mark_steam_phase(port, steam_phase_closed);
  auto shutting = retry_shutdown_steam(port.env(), port.platform(), steam_dir);
  const ActionOutcome shut = co_await std::move(shutting);
  if (!shut.is_ok()) {
    co_return std::unexpected(port.action_failed(action, steam_failure_detail(shut)));
  }
  // Counted from the moment the shut-down command returned.
  auto& clock = port.clock();
  const auto deadline = clock.deadline_after(port.config().steam_close_wait);
  // The deadline is tested before each pause, so a wait of zero gives false without taking a list.
  // With a wait of 2 s and instant lists, Steam is looked for at 0.5, 1, 1.5 and 2 s, and the next
  // test ends the loop. A slow list can carry the whole wait past the deadline.
  for (;;) {
    if (clock.now() >= deadline) {
      co_return false;
    }
    co_await clock.sleep_for(kSteamClosePoll);
    auto listing = retry_list_running_processes_in_steam_close_wait(port.env(), port.platform());
    const OpResult<ProcessNames> names = co_await std::move(listing);
    // No list says nothing about Steam: keep waiting.
    if (!names || !*names || (*names)->empty()) {
      continue;
    }
    if (platform::is_steam_process(**names)) {
      continue;
    }
    co_return true;
  }
}

namespace {

// Ends the restart on every path, the coroutine's destruction included: the flag goes back and the
// screen sees it.
class RestartingFlag {
 public:
  explicit RestartingFlag(SteamPort port) : port_(std::move(port)) {}
  RestartingFlag(const RestartingFlag&) = delete;
  RestartingFlag& operator=(const RestartingFlag&) = delete;
  ~RestartingFlag() {
    port_.with_areas([](SteamAreas& areas) { areas.steam.steam_restarting = false; });
    port_.publish();
  }

 private:
  SteamPort port_;
};

}  // namespace

asio::awaitable<std::expected<void, core::Problem>> restart_steam_now(SteamPort port) {
  const auto uptime = port.since_start();
  // Withdrawing the offer and raising the flag share one section, so no reader of the state sees
  // one without the other. Without a readiness record the watch is set with no list.
  port.with_areas([uptime](SteamAreas& areas) {
    std::optional<core::ModKeyList> keys;
    if (areas.evaluation.readiness) {
      keys = core::mods_awaiting_update(*areas.evaluation.readiness);
    }
    core::set_restart_watch(areas.steam.steam_restart_watch, keys, uptime);
    areas.steam.steam_restarting = true;
  });
  port.publish();
  // Declared before the first co_await, so a coroutine dropped while suspended still lowers the
  // flag.
  const RestartingFlag restarting(port);

  co_await stop_mods_request(port);

  auto finding = find_steam_for_action(port, core::Action::RestartSteam);
  const auto steam_dir = co_await std::move(finding);
  if (!steam_dir) {
    co_return std::unexpected(steam_dir.error());
  }
  // Whether Steam left in time does not matter: it is started again either way.
  auto closing = close_steam(port, *steam_dir, core::Action::RestartSteam);
  const auto closed = co_await std::move(closing);
  // Only a failed shut-down command stops here; a wait that ran out is a value of false and passes
  // this test.
  if (!closed) {
    co_return std::unexpected(closed.error());
  }
  port.with_areas(
      [](SteamAreas& areas) { core::reset_mods_request_backoff(areas.mods.mods_backoff); });

  auto starting = retry_start_steam_in_restart_steam(port.env(), port.platform(), *steam_dir);
  const ActionOutcome started = co_await std::move(starting);
  // Recorded once the start command has returned and before its result is looked at, so the phase
  // reads Started after a failed start too.
  co_await mark_steam_phase(port, steam_phase_started);
  if (!started.is_ok()) {
    co_return std::unexpected(
        port.action_failed(core::Action::RestartSteam, steam_failure_detail(started)));
  }
  port.log_line("restarted Steam");
  port.wake_readiness();
  co_return std::expected<void, core::Problem>{};
}

}  // namespace kovra::runtime
