/*
 * Carries out one pass of the readiness check, from the process list to a stored record and its
 * follow-up tasks. The process list first moves the game run and the launch watch on. After that
 * the inputs are copied out under the state lock, and the slow evaluation works on those copies
 * without holding it. The generation read with the inputs travels to the store, which decides
 * whether the result still counts. Long work such as the crash watch, mods requests and the Steam
 * restart is spawned, so the round does not wait for it.
 */
#include "runtime/readiness/readiness_round.h"

#include "core/steam/steam_restart.h"
#include "platform/steam/steam_client.h"
#include "runtime/coordinator/state/readiness_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/status_records.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/readiness/crash_watch.h"
#include "runtime/readiness/launch_watch.h"
#include "runtime/readiness/readiness_evaluation.h"

#include <asio/this_coro.hpp>

#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

// The game first, then the link watch: the run's noted processes and dumps do not wait for the
// link watch, which follows the whole run. The watchers run on their own.
asio::awaitable<void> start_run_watchers(ReadinessRoundPort port, std::uint64_t run) {
  const auto ex = co_await asio::this_coro::executor;
  port.start_task(ex, note_game_dumps(port.crash_watch(), run), "noting the game's crash dumps");
  port.start_task(ex, port.watch_link(run), "link watch");
}

// What the round evaluates or shows, read under the state lock.
struct RoundInputs {
  std::optional<core::Readiness> running;  // the kept record as RUNNING, while the game runs
  std::optional<core::Server> server;
  std::optional<std::string> profile_name;
  std::optional<core::ConfigError> config_error;
  std::uint64_t generation = 0;
};

// Gives either `running` or the inputs of a full evaluation. The short form needs a kept record
// for the selected server: with the game running and a record kept for server A, a switch to
// server B fails the id comparison, and B is evaluated in full.
RoundInputs read_inputs(const ReadinessRoundAreas& areas) {
  RoundInputs in;
  // Set before the early return below, because the running form is stored against the generation
  // too.
  in.generation = areas.server_list.server_list_generation;
  const core::Server* server = effective_server(areas.server_list, areas.settings);
  const auto& kept = areas.evaluation.readiness;
  if (areas.game.game_running && server != nullptr && kept && kept->server_id == server->id) {
    in.running = *kept;
    in.running->state = core::ReadinessState::Running;
    in.running->notice = core::Problem{core::Problem::Running{}};
    return in;
  }
  if (server != nullptr) {
    in.server = *server;
  }
  // The profile name from the settings wins; the one from the servers file is used when the
  // settings hold none.
  in.profile_name = areas.settings.profile_name ? areas.settings.profile_name
                                                : areas.server_list.servers_file_profile_name;
  in.config_error = areas.server_list.config_error;
  return in;
}

}  // namespace

core::Readiness no_server_record(const std::optional<core::ConfigError>& error) {
  using core::ConfigError;
  if (error) {
    // Two variants are nested here: the configuration error, then the document error inside a
    // rejected catalog. A catalog rejected for another reason falls through to the plain
    // configuration error below, which keeps the error for display.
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

asio::awaitable<void> run_readiness_round(ReadinessRoundPort port) {
  const auto ex = co_await asio::this_coro::executor;

  // The reload comes first so that the server and the generation read further down belong to the
  // reloaded list.
  auto reload = port.reload_server_list();
  co_await std::move(reload);

  auto listing = retry_list_running_processes_in_readiness_round(port.env(), port.platform());
  auto listed = co_await std::move(listing);
  std::optional<std::vector<std::string>> processes;
  // A failed listing leaves `processes` empty, which means unknown. That is not the same as a list
  // without entries, and the BattlEye check below relies on the difference.
  if (listed && *listed) {
    processes = std::move(**listed);
  }

  const auto unix_now = port.wall().unix_now();
  const auto now = port.clock().now();
  auto [run_step, watch_step] = port.step_processes(processes, unix_now, now);

  if (watch_step.reappeared) {
    port.log_line(kGameReappearedLine);
  }
  if (run_step.first_sight) {
    // This await is short: the coroutine spawns the two watchers and returns without waiting for
    // them.
    auto watchers = start_run_watchers(port, *run_step.first_sight);
    co_await std::move(watchers);
  }
  if (run_step.ended) {
    port.start_task(ex, watch_game_crash(port.crash_watch(), std::move(*run_step.ended)),
                    "game crash watch");
  }
  // Taken now because the next statement moves `watch_step` away.
  const bool settled = watch_step.line.has_value() || watch_step.reappeared;
  auto finish = finish_launch_watch_step(port.launch_journal(), std::move(watch_step));
  co_await std::move(finish);

  // Read after step_processes, so the choice between the short form and the evaluation rests on
  // the game run as this round's process list left it.
  auto inputs =
      port.with_areas([](const ReadinessRoundAreas& areas) { return read_inputs(areas); });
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
      // Booting and Ready are placeholders. The evaluation leaves state and notice alone, so both
      // branches after it have to set them.
      auto fresh = new_readiness_record(inputs.server->id, core::ReadinessState::Booting,
                                        core::Problem{core::Problem::Ready{}});
      // `processes` is copied, not moved, because the BattlEye check needs it again after the
      // store.
      auto evaluation = evaluate_readiness(port.evaluation(), inputs.profile_name, processes,
                                           *inputs.server, std::move(fresh));
      ReadinessEvaluation evaluated = co_await std::move(evaluation);
      record = std::move(evaluated.readiness);
      const ReadinessOutcome& outcome = evaluated.outcome;
      // A launch plan in the outcome means nothing blocks the start. The round takes just that
      // fact from it and drops the plan.
      if (const auto* blocked = std::get_if<ReadinessBlocked>(&outcome)) {
        record.state = blocked->state;
        record.notice = blocked->problem;
      } else {
        record.state = core::ReadinessState::Ready;
        record.notice = core::Problem{core::Problem::Ready{}};
      }
    }
    // The three lists are worked out before the record is moved into the store. In the running
    // form they stay empty, so the follow-ups are then called with no mods missing and no list to
    // download or update.
    awaiting = core::mods_awaiting_update(record);
    const auto settings =
        port.with_areas([](const ReadinessRoundAreas& areas) { return areas.settings; });
    missing = core::missing_mod_list(record);
    automatic = core::auto_download_list(record, settings);
  }

  const std::string server_id = record.server_id;
  // The state lock was free during the evaluation, so the selection may have changed since. The id
  // was copied above because this call moves the record away.
  const bool stored = port.evaluation().log_readiness(inputs.generation, std::move(record));
  if (stored) {
    auto start = port.start_mods_download(server_id, missing.has_value(), std::move(automatic));
    // A request without a count starts nothing: it fails this test and is not a Stop either.
    if (start.kind == ModsTaskStart::Kind::Request && start.count) {
      port.start_task(ex,
                      port.request_mods(std::move(start.server_id), std::move(start.mods),
                                        std::move(*start.count)),
                      "asking Steam for mods");
    } else if (start.kind == ModsTaskStart::Kind::Stop) {
      port.start_task(ex, port.evaluation().stop_mods_request(), "ending the mods request");
    }
    // Absence has to be proven by a list: with an unknown process list this is false, and with a
    // known list that lacks the launcher process it is true.
    const bool battleye_absent =
        processes.has_value() && !platform::is_battleye_launcher_process(*processes);
    if (auto restart = port.offer_steam_restart(std::move(awaiting), battleye_absent)) {
      port.start_task(ex, port.restart_steam_for_mods(std::move(*restart)),
                      "Steam restart for mod updates");
    }
  } else if (settled) {
    // The record was not stored, yet the launch watch came to a result in this round. The pending
    // launch is settled and published here so that it does not hang on a later round's record.
    port.with_areas([](const ReadinessRoundAreas& areas) { settle_pending_launch(areas.game); });
    port.publish();
  }
}

}  // namespace kovra::runtime
