#include "runtime/readiness/readiness_round.h"

#include "core/steam/steam_restart.h"
#include "platform/steam/steam_client.h"
#include "runtime/async/spawn.h"
#include "runtime/community/link_watch.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/mods_restart_ops.h"
#include "runtime/coordinator/programs_and_documents.h"
#include "runtime/coordinator/readiness_state.h"
#include "runtime/coordinator/selection.h"
#include "runtime/coordinator/snapshot_publishing.h"
#include "runtime/launch/readiness_evaluation.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/readiness/crash_watch.h"
#include "runtime/readiness/launch_watch.h"
#include "runtime/steam/mods_request.h"
#include "runtime/steam/steam_restart_for_mods.h"

#include <asio/this_coro.hpp>

#include <string_view>
#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

// The watchers and follow-ups run on their own.
void start_task(const asio::any_io_executor& ex, const std::shared_ptr<Coordinator>& coordinator,
                asio::awaitable<void> task, std::string_view name) {
  async::spawn(ex, std::move(task), std::string(name), fault_log(*coordinator));
}

// The game first, then the link watch: the run's noted processes and dumps do not wait for the
// link watch, which follows the whole run.
asio::awaitable<void> start_run_watchers(std::shared_ptr<Coordinator> coordinator,
                                         std::uint64_t run) {
  const auto ex = co_await asio::this_coro::executor;
  start_task(ex, coordinator, note_game_dumps(coordinator, run), "noting the game's crash dumps");
  start_task(ex, coordinator, watch_link(coordinator, run), "link watch");
}

// What the round evaluates or shows, read under the state lock.
struct RoundInputs {
  std::optional<core::Readiness> running;  // the kept record as RUNNING, while the game runs
  std::optional<core::Server> server;
  std::optional<std::string> profile_name;
  std::optional<core::ConfigError> config_error;
  std::uint64_t generation = 0;
};

RoundInputs read_inputs(const CoordinatorState& state) {
  RoundInputs in;
  in.generation = state.server_list.server_list_generation;
  const core::Server* server = effective_server(state);
  if (state.game.game_running && server != nullptr && state.evaluation.readiness &&
      state.evaluation.readiness->server_id == server->id) {
    in.running = *state.evaluation.readiness;
    in.running->state = core::ReadinessState::Running;
    in.running->notice = core::Problem{core::Problem::Running{}};
    return in;
  }
  if (server != nullptr) {
    in.server = *server;
  }
  in.profile_name = state.settings.profile_name ? state.settings.profile_name
                                                : state.server_list.servers_file_profile_name;
  in.config_error = state.server_list.config_error;
  return in;
}

}  // namespace

GameRunStep step_game_run(Coordinator& coordinator, CoordinatorState& state,
                          const std::optional<std::vector<std::string>>& processes,
                          std::uint64_t unix_now) {
  GameRunStep step;
  if (!processes) {
    return step;
  }
  const bool game = platform::is_game_process(*processes);
  const bool gone = !game && state.game.game_running;
  if (game && !state.game.game_running) {
    state.game.game_run_counter += 1;
    state.game.game_run = GameRun{.run = state.game.game_run_counter, .started_unix = unix_now};
    step.first_sight = state.game.game_run_counter;
    state.game.game_running = true;
    follow_selection(coordinator, state);
  } else if (gone) {
    step.ended = std::exchange(state.game.game_run, std::nullopt);
    release_held_rounds(coordinator, state);
    // The time played has grown: the played-time loop fetches it now.
    state.community.played_watch.refresh = true;
    state.game.process_list_seen = true;
    coordinator.wake_played.signal();
    state.game.game_running = false;
    follow_selection(coordinator, state);
  }
  if (!gone && !state.game.process_list_seen) {
    state.game.process_list_seen = true;
    coordinator.wake_played.signal();
  }
  state.steam.steam_running = platform::is_steam_process(*processes);
  return step;
}

core::Readiness no_server_record(const std::optional<core::ConfigError>& error) {
  using core::ConfigError;
  if (error) {
    if (const auto* rejected = std::get_if<ConfigError::CatalogRejected>(&error->value);
        rejected != nullptr &&
        std::holds_alternative<core::DocumentError::UnknownSchema>(rejected->error.value)) {
      return new_readiness_record("", core::ReadinessState::LauncherUpdateRequired,
                                  core::Problem{core::Problem::LauncherUpdateRequired{}});
    }
    return new_readiness_record("", core::ReadinessState::ConfigError,
                                core::Problem{core::Problem::Config{*error}});
  }
  return new_readiness_record("", core::ReadinessState::ConfigError,
                              core::Problem{core::Problem::Config{ConfigError::NoServers{}}});
}

asio::awaitable<void> run_readiness_round(std::shared_ptr<Coordinator> coordinator) {
  auto& c = *coordinator;
  const auto ex = co_await asio::this_coro::executor;

  auto reload = await_blocking_job(coordinator);
  co_await std::move(reload);

  auto listing = retry_list_running_processes_in_readiness_round(c.env, c.platform);
  auto listed = co_await std::move(listing);
  std::optional<std::vector<std::string>> processes;
  if (listed && *listed) {
    processes = std::move(**listed);
  }

  const auto unix_now = c.wall().unix_now();
  const auto now = c.clock().now();
  auto [run_step, watch_step] = c.with_state([&](CoordinatorState& state) {
    auto run = step_game_run(c, state, processes, unix_now);
    auto watch = step_launch_watch(state, c.config, processes, now);
    return std::pair(std::move(run), std::move(watch));
  });

  if (watch_step.reappeared) {
    c.log_line(kGameReappearedLine);
  }
  if (run_step.first_sight) {
    auto watchers = start_run_watchers(coordinator, *run_step.first_sight);
    co_await std::move(watchers);
  }
  if (run_step.ended) {
    start_task(ex, coordinator, watch_game_crash(coordinator, std::move(*run_step.ended)),
               "game crash watch");
  }
  const bool settled = watch_step.line.has_value() || watch_step.reappeared;
  auto finish = finish_launch_watch_step(coordinator, std::move(watch_step));
  co_await std::move(finish);

  auto inputs = c.with_state([](const CoordinatorState& state) { return read_inputs(state); });
  core::Readiness record;
  std::optional<core::ModKeyList> awaiting;
  std::optional<core::ModKeyList> missing;
  std::optional<core::ModKeyList> automatic;
  if (inputs.running) {
    record = std::move(*inputs.running);
  } else {
    if (!inputs.server) {
      record = no_server_record(inputs.config_error);
    } else {
      auto fresh = new_readiness_record(inputs.server->id, core::ReadinessState::Booting,
                                        core::Problem{core::Problem::Ready{}});
      auto evaluation = evaluate_readiness(coordinator, inputs.profile_name, processes,
                                           *inputs.server, std::move(fresh));
      ReadinessEvaluation evaluated = co_await std::move(evaluation);
      record = std::move(evaluated.readiness);
      const ReadinessOutcome& outcome = evaluated.outcome;
      if (const auto* blocked = std::get_if<ReadinessBlocked>(&outcome)) {
        record.state = blocked->state;
        record.notice = blocked->problem;
      } else {
        record.state = core::ReadinessState::Ready;
        record.notice = core::Problem{core::Problem::Ready{}};
      }
    }
    awaiting = core::mods_awaiting_update(record);
    const auto settings =
        c.with_state([](const CoordinatorState& state) { return state.settings; });
    missing = core::missing_mod_list(record);
    automatic = core::auto_download_list(record, settings);
  }

  const std::string server_id = record.server_id;
  const bool stored = log_readiness(c, inputs.generation, std::move(record));
  if (stored) {
    auto start =
        start_mods_download_task(coordinator, server_id, missing.has_value(), std::move(automatic));
    if (start.kind == ModsTaskStart::Kind::Request && start.count) {
      start_task(ex, coordinator,
                 mods_request_task(coordinator, std::move(start.server_id), std::move(start.mods),
                                   std::move(*start.count)),
                 "asking Steam for mods");
    } else if (start.kind == ModsTaskStart::Kind::Stop) {
      start_task(ex, coordinator, stop_mods_request_task(coordinator), "ending the mods request");
    }
    const bool battleye_absent =
        processes.has_value() && !platform::is_battleye_launcher_process(*processes);
    if (auto restart = offer_steam_restart(c, std::move(awaiting), battleye_absent)) {
      start_task(ex, coordinator, restart_steam_for_mods(coordinator, std::move(*restart)),
                 "Steam restart for mod updates");
    }
  } else if (settled) {
    c.with_state([](CoordinatorState& state) { settle_pending_launch(state); });
    publish_snapshot(c);
  }
}

}  // namespace kovra::runtime
