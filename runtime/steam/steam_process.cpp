#include "runtime/steam/steam_process.h"

#include "platform/steam/steam_client.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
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

asio::awaitable<void> mark_steam_phase(std::shared_ptr<Coordinator> coordinator,
                                       SteamPhaseUpdate update) {
  auto locking = coordinator->steam_phase_lock.lock();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return;
  }
  coordinator->with_state(
      [update](CoordinatorState& state) { apply_steam_phase(state.steam.steam_sign_in, update); });
}

asio::awaitable<std::expected<std::filesystem::path, core::Problem>> find_steam_for_action(
    std::shared_ptr<Coordinator> coordinator, core::Action action) {
  if (action != core::Action::RedownloadMod) {
    const bool removing = coordinator->with_state(
        [](const CoordinatorState& state) { return state.steam.mod_removal_active; });
    if (removing) {
      co_return std::unexpected(action_failed_static(*coordinator, action, kModRemovalText));
    }
  }
  auto looking = retry_find_steam_dir_in_steam_action(coordinator->env, coordinator->platform);
  const OpResult<SteamDir> found = co_await std::move(looking);
  if (!found) {
    co_return std::unexpected(
        action_failed(*coordinator, action,
                      no_value_words(sites::find_steam_dir_in_steam_action, found.error())));
  }
  if (!*found) {
    co_return std::unexpected(core::Problem{core::Problem::SteamNotFound{}});
  }
  co_return **found;
}

asio::awaitable<std::expected<bool, core::Problem>> close_steam(
    std::shared_ptr<Coordinator> coordinator, std::filesystem::path steam_dir,
    core::Action action) {
  co_await mark_steam_phase(coordinator, steam_phase_closed);
  auto shutting = retry_shutdown_steam(coordinator->env, coordinator->platform, steam_dir);
  const ActionOutcome shut = co_await std::move(shutting);
  if (!shut.is_ok()) {
    co_return std::unexpected(action_failed(*coordinator, action, steam_failure_detail(shut)));
  }
  // Counted from the moment the shut-down command returned.
  auto& clock = coordinator->clock();
  const auto deadline = clock.deadline_after(coordinator->config.steam_close_wait);
  for (;;) {
    if (clock.now() >= deadline) {
      co_return false;
    }
    co_await clock.sleep_for(kSteamClosePoll);
    auto listing =
        retry_list_running_processes_in_steam_close_wait(coordinator->env, coordinator->platform);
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
  explicit RestartingFlag(std::shared_ptr<Coordinator> coordinator)
      : coordinator_(std::move(coordinator)) {}
  RestartingFlag(const RestartingFlag&) = delete;
  RestartingFlag& operator=(const RestartingFlag&) = delete;
  ~RestartingFlag() {
    coordinator_->with_state([](CoordinatorState& state) { state.steam.steam_restarting = false; });
    publish_snapshot(*coordinator_);
  }

 private:
  std::shared_ptr<Coordinator> coordinator_;
};

}  // namespace

asio::awaitable<std::expected<void, core::Problem>> restart_steam_now(
    std::shared_ptr<Coordinator> coordinator) {
  const auto uptime = std::chrono::duration_cast<core::SinceStart>(coordinator->uptime());
  coordinator->with_state([uptime](CoordinatorState& state) {
    std::optional<core::ModKeyList> keys;
    if (state.evaluation.readiness) {
      keys = core::mods_awaiting_update(*state.evaluation.readiness);
    }
    core::set_restart_watch(state.steam.steam_restart_watch, keys, uptime);
    state.steam.steam_restarting = true;
  });
  publish_snapshot(*coordinator);
  const RestartingFlag restarting(coordinator);

  co_await stop_mods_request(coordinator);

  auto finding = find_steam_for_action(coordinator, core::Action::RestartSteam);
  const auto steam_dir = co_await std::move(finding);
  if (!steam_dir) {
    co_return std::unexpected(steam_dir.error());
  }
  // Whether Steam left in time does not matter: it is started again either way.
  auto closing = close_steam(coordinator, *steam_dir, core::Action::RestartSteam);
  const auto closed = co_await std::move(closing);
  if (!closed) {
    co_return std::unexpected(closed.error());
  }
  coordinator->with_state(
      [](CoordinatorState& state) { core::reset_mods_request_backoff(state.mods.mods_backoff); });

  auto starting =
      retry_start_steam_in_restart_steam(coordinator->env, coordinator->platform, *steam_dir);
  const ActionOutcome started = co_await std::move(starting);
  co_await mark_steam_phase(coordinator, steam_phase_started);
  if (!started.is_ok()) {
    co_return std::unexpected(
        action_failed(*coordinator, core::Action::RestartSteam, steam_failure_detail(started)));
  }
  coordinator->log_line("restarted Steam");
  coordinator->wake.signal();
  co_return std::expected<void, core::Problem>{};
}

}  // namespace kovra::runtime
