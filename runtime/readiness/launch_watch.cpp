/*
 * Moves a pending launch towards its one outcome, a step per readiness round. step_launch_watch
 * updates the sightings in the game state, has them judged as facts and turns the verdict into an
 * outcome and a line; it does no logging or waiting itself. What remains to be done travels in the
 * returned LaunchWatchStep to finish_launch_watch_step, which logs the line and then clears the
 * journal.
 */
#include "runtime/readiness/launch_watch.h"

#include "core/json/log_form.h"
#include "core/steam/steam_logs.h"
#include "platform/steam/steam_client.h"
#include "runtime/coordinator/config/coordinator_config.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/state_areas.h"

#include <fmt/format.h>

#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

// Settles the launch with `outcome` and gives the round's line for it.
std::string settle(PendingLaunch& launch, LaunchOutcome outcome) {
  std::string line;
  if (const auto* problem = std::get_if<core::Problem>(&outcome)) {
    line = fmt::format("launch failed: {}", core::log_form(*problem));
  }
  // The move comes last because the line is built through a pointer into `outcome`.
  launch.outcome = std::move(outcome);
  return line;
}

// Gives no line only while the verdict is still waiting; every other verdict sets the outcome and
// returns its line, which the caller takes as the sign that the launch is settled.
std::optional<std::string> apply_verdict(PendingLaunch& launch,
                                         const core::LaunchVerdict& verdict) {
  using V = core::LaunchVerdict;
  return std::visit(
      [&](const auto& v) -> std::optional<std::string> {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, V::Waiting>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, V::Started>) {
          launch.outcome = LaunchEndedClean{};
          return std::string(kGameStartedLine);
        } else if constexpr (std::is_same_v<T, V::TimedOut>) {
          // A restored launch cannot tell a game that never came from one that ran and ended
          // before this launcher started.
          if (launch.restored) {
            launch.outcome = LaunchEndedClean{};
            return std::string(kOutcomeUnknownLine);
          }
          // BattlEye's launcher was seen but the game was not seen through, so the failure is put
          // down to BattlEye instead of a plain timeout.
          if (launch.battleye_seen) {
            return settle(launch, core::Problem{core::Problem::BattleyeFailed{}});
          }
          return settle(launch, core::Problem{core::Problem::LaunchTimedOut{}});
        } else if constexpr (std::is_same_v<T, V::ExitedEarly>) {
          return settle(
              launch,
              core::Problem{core::Problem::GameExitedEarly{core::exited_early_secs(v.after)}});
        } else {
          launch.outcome = LaunchEndedClean{};
          return std::string(kOutcomeUnknownLine);
        }
      },
      verdict.value);
}

}  // namespace

// A problem left out of this list stays in place even when the game turns up.
bool reports_failed_launch(const core::Problem& problem) {
  using P = core::Problem;
  return problem.is<P::LaunchTimedOut>() || problem.is<P::BattleyeFailed>() ||
         problem.is<P::GameExitedEarly>() || problem.is<P::GameCrashed>() ||
         problem.is<P::AntivirusBlocked>();
}

LaunchWatchStep step_launch_watch(CoordinatorState& state, const CoordinatorConfig& config,
                                  const std::optional<std::vector<std::string>>& processes,
                                  async::Clock::time_point now) {
  return step_launch_watch(game_area(state), config, processes, now);
}

LaunchWatchStep step_launch_watch(GameState& game, const CoordinatorConfig& config,
                                  const std::optional<std::vector<std::string>>& processes,
                                  async::Clock::time_point now) {
  LaunchWatchStep step;
  // A reappearance needs a list from this very round, since without one game_running may be an
  // older reading.
  if (processes && game.game_running && game.launch_problem &&
      reports_failed_launch(*game.launch_problem) && !game.pending_launch) {
    game.launch_problem.reset();
    // A game started by hand has no journal and no server of the launcher's choosing.
    PendingLaunch launch;
    launch.started = now;
    launch.first_seen = now;
    launch.last_seen = now;
    launch.journaled = false;
    game.pending_launch = std::move(launch);
    step.reappeared = true;
    return step;
  }
  // A launch with a settled outcome is not judged again, so its line and journal stamp are handed
  // out once.
  if (!game.pending_launch ||
      !std::holds_alternative<LaunchOutcomeUnknown>(game.pending_launch->outcome)) {
    return step;
  }
  auto& launch = *game.pending_launch;
  bool battleye_now = false;
  if (processes) {
    if (game.game_running) {
      if (!launch.first_seen) {
        // When the first list already shows the game, it counts as running since the launch:
        // launched at 100 s and listed at 130 s, it has been seen for 30 s, not 0.
        launch.first_seen = launch.first_sight_from_launch ? launch.started : now;
      }
      launch.last_seen = now;
    }
    // Any first list uses this up, with or without the game in it; a later first sight counts from
    // its own round.
    launch.first_sight_from_launch = false;
    battleye_now = platform::is_battleye_launcher_process(*processes);
    // Stays set once seen, as the BattlEye launcher may be gone by the time of the verdict;
    // battleye_now holds for this round only.
    launch.battleye_seen = launch.battleye_seen || battleye_now;
  }
  // The two spans differ once the game is gone: first seen at 10 s, last at 40 s and now 60 s give
  // seen_for 30 s and since_first_seen 50 s.
  core::LaunchWatchFacts facts{
      .since_launch = now - launch.started,
      .seen_for = launch.first_seen && launch.last_seen ? *launch.last_seen - *launch.first_seen
                                                        : core::SteadyDuration::zero(),
      .since_first_seen = launch.first_seen
                              ? std::optional<core::SteadyDuration>(now - *launch.first_seen)
                              : std::nullopt,
      .launcher_seen = launch.battleye_seen,
      .launcher_running = battleye_now,
  };
  // A round without a list is judged without game_running, because it saw neither the game's
  // presence nor its absence.
  const auto verdict =
      processes ? core::judge_launch_seen(facts, game.game_running, config.launch_watch_interval,
                                          config.launch_settle_time)
                : core::judge_launch_unseen(facts, config.launch_watch_interval,
                                            config.launch_settle_time);
  step.line = apply_verdict(launch, verdict);
  if (step.line && launch.journaled) {
    step.journal_stamp = launch.started_unix;
  }
  return step;
}

asio::awaitable<void> finish_launch_watch_step(LaunchJournalPort port, LaunchWatchStep step) {
  // A step that only withdrew a failure has no line either, so its `reappeared` flag is not
  // reported here.
  if (!step.line) {
    co_return;
  }
  port.log_line(*step.line);
  auto removal = clear_launch_journal(std::move(port), step.journal_stamp);
  co_await std::move(removal);
}

}  // namespace kovra::runtime
