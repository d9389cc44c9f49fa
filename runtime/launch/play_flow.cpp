/*
 * Carries one press of Play through to a started game or to the problem that prevented it. The
 * state lock is held only for short copies and marks, not across a wait, so what one stage found
 * may be outdated at the next. The flow therefore carries the install count and the server list
 * generation along and compares them again after its waits. Once the launch is marked as pending,
 * an end without a start has to take the mark and the journal entry back.
 */
#include "runtime/launch/play_flow.h"

#include "core/catalog/server.h"
#include "core/records/state_files.h"
#include "core/snapshot/readiness.h"
#include "platform/storage/files.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/readiness_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/status_records.h"
#include "runtime/coordinator/state/updates_state.h"
#include "runtime/launch/vpn_route.h"
#include "runtime/ops/data_dir_ops.h"
#include "runtime/ops/program_starts.h"
#include "runtime/readiness/readiness_evaluation.h"

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kovra::runtime {

namespace {

using core::Problem;
using core::ReadinessState;
using Answer = std::expected<void, Problem>;

// Bounds the repeats, since the process lock is held meanwhile: a server list that keeps changing
// must not keep the flow here for good.
constexpr int kMaxEvaluations = 3;

// What one evaluation was made with, copied under the state lock.
struct EvaluationInput {
  std::optional<core::Server> server;
  std::optional<std::string> profile_name;
  std::uint64_t generation = 0;
  std::optional<core::ConfigError> list_error;
};

// The evaluation that the launch goes on with.
struct Evaluated {
  core::Readiness record;
  std::optional<LaunchPlan> plan;  // none: not ready
  std::uint64_t generation = 0;
};

// Copies values instead of keeping references, because the evaluation runs after the state lock is
// released. A profile name in the settings wins; the servers file's name is looked at only when
// the settings have none.
EvaluationInput copy_input(const PlayAreas& areas) {
  EvaluationInput in;
  if (const core::Server* server = effective_server(areas.server_list, areas.settings)) {
    in.server = *server;
  }
  if (areas.settings.profile_name) {
    in.profile_name = areas.settings.profile_name;
  } else if (areas.server_list.servers_file_profile_name) {
    // A hand-edited file gets the same check as a typed name; a failing one is not used.
    if (auto checked = core::check_profile_name(*areas.server_list.servers_file_profile_name)) {
      in.profile_name = std::move(*checked);
    }
  }
  in.generation = areas.server_list.server_list_generation;
  in.list_error = areas.server_list.config_error;
  return in;
}

// The record of a launch with no server to evaluate.
core::Readiness record_without_server(const std::optional<core::ConfigError>& error) {
  // No server and no stored error either: answered as a list without servers.
  if (!error) {
    return new_readiness_record("", ReadinessState::ConfigError,
                                Problem::Config{core::ConfigError::NoServers{}});
  }
  // Of all the list errors, only a catalog rejected for its unknown schema asks for a launcher
  // update; the others are passed on as they are.
  if (const auto* rejected = std::get_if<core::ConfigError::CatalogRejected>(&error->value);
      rejected != nullptr &&
      std::holds_alternative<core::DocumentError::UnknownSchema>(rejected->error.value)) {
    return new_readiness_record("", ReadinessState::LauncherUpdateRequired,
                                Problem::LauncherUpdateRequired{});
  }
  return new_readiness_record("", ReadinessState::ConfigError, Problem::Config{*error});
}

// The generation covers changes of the list itself. The status lookup covers the evaluated server
// and passport, and anything it reports also makes the evaluation outdated, even under the same
// generation.
bool evaluation_out_of_date(const PlayAreas& areas, const Evaluated& e) {
  return areas.server_list.server_list_generation != e.generation ||
         lookup_server_status(areas.server_list, e.record.server_id, e.record.passport);
}

asio::awaitable<Evaluated> evaluate_once(PlayPort port) {
  // One hold of the lock copies everything, so the server, profile name and generation belong to
  // the same moment.
  EvaluationInput in = port.with_areas([](const PlayAreas& areas) { return copy_input(areas); });
  Evaluated out;
  out.generation = in.generation;
  if (!in.server) {
    out.record = record_without_server(in.list_error);
    co_return out;
  }
  // Booting and Ready are only starting values: both branches below set the state and the notice
  // anew.
  auto fresh = new_readiness_record(in.server->id, ReadinessState::Booting, Problem::Ready{});
  auto evaluating = evaluate_readiness(port.evaluation(), std::move(in.profile_name), std::nullopt,
                                       std::move(*in.server), std::move(fresh));
  ReadinessEvaluation evaluated = co_await std::move(evaluating);
  out.record = std::move(evaluated.readiness);
  ReadinessOutcome& outcome = evaluated.outcome;
  if (auto* plan = std::get_if<LaunchPlan>(&outcome)) {
    out.record.state = ReadinessState::Ready;
    out.record.notice = Problem::Ready{};
    out.plan = std::move(*plan);
  } else {
    auto& blocked = std::get<ReadinessBlocked>(outcome);
    out.record.state = blocked.state;
    out.record.notice = std::move(blocked.problem);
  }
  co_return out;
}

// Evaluates until one evaluation was made under the server list it ends with, at most three times.
asio::awaitable<Evaluated> evaluate_current(PlayPort port) {
  for (int attempt = 1;; ++attempt) {
    auto evaluating = evaluate_once(port);
    Evaluated e = co_await std::move(evaluating);
    const bool stale =
        port.with_areas([&](const PlayAreas& areas) { return evaluation_out_of_date(areas, e); });
    // Stale results of attempts 1 and 2 are thrown away, but attempt 3 is returned even when
    // stale. The caller must therefore compare the generation again before acting on it.
    if (!stale || attempt >= kMaxEvaluations) {
      co_return e;
    }
  }
}

// Where the route past the VPN leads: the relay when the game goes through it, else the server.
struct RouteTarget {
  std::string host;
  std::uint16_t query_port = 0;
};

std::optional<RouteTarget> route_target(const PlayAreas& areas, const CoordinatorConfig& config) {
  if (!areas.settings.vpn_bypass) {
    return std::nullopt;
  }
  const core::Server* server = effective_server(areas.server_list, areas.settings);
  if (server == nullptr) {
    return std::nullopt;
  }
  // The relay replaces only the host; the query port stays the server's. With ru_relay on but no
  // relay address configured, the route leads to the server itself.
  if (areas.settings.ru_relay && config.relay_address) {
    return RouteTarget{*config.relay_address, server->query_port};
  }
  return RouteTarget{server->host, server->query_port};
}

// The launch mark's checks, in their order; none when the launch may be marked.
std::optional<Problem> mark_refusal(const PlayAreas& areas, const Evaluated& e) {
  const core::Server* server = effective_server(areas.server_list, areas.settings);
  // The effective server depends on the settings as well as on the list, so its id is compared in
  // addition to the generation.
  if (server == nullptr || areas.server_list.server_list_generation != e.generation ||
      server->id != e.record.server_id ||
      lookup_server_status(areas.server_list, e.record.server_id, e.record.passport)) {
    return Problem::Changed{};
  }
  if (areas.game.game_running) {
    return Problem::Running{};
  }
  if (areas.game.pending_launch) {
    return Problem::AlreadyLaunching{};
  }
  return std::nullopt;
}

// Started also covers a start that timed out or was cancelled, where the game may yet appear.
// Changed means that nothing was started because the prepared launch no longer held.
enum class StartEnd : std::uint8_t { Started, Changed, Blocked, Failed };

struct StartResult {
  StartEnd end = StartEnd::Started;
  std::string text;
};

// Needs an evaluation with a plan; play_locked returns before this point when there is none.
asio::awaitable<StartResult> start_game(PlayPort port, const Evaluated& e) {
  auto launch = game_launch_of(*e.plan);
  if (!launch) {
    co_return StartResult{StartEnd::Failed, std::move(launch.error())};
  }
  GameStartRequest request{std::move(*launch), e.record.server_id, e.record.passport, e.generation};
  auto starting = port.start_game(std::move(request));
  const auto outcome = co_await std::move(starting);
  switch (outcome.status()) {
    case RetryStatus::Ok:
      // A finished start still carries a bool: false means the launch was no longer the one
      // prepared, so no game was started.
      co_return StartResult{outcome.value() ? StartEnd::Started : StartEnd::Changed, {}};
    case RetryStatus::Failed:
      co_return StartResult{outcome.error().antivirus ? StartEnd::Blocked : StartEnd::Failed,
                            display_text(outcome.error())};
    case RetryStatus::TimedOut:
    case RetryStatus::Cancelled:
      break;
  }
  // The game may still appear: the readiness round watches for it.
  co_return StartResult{StartEnd::Started, {}};
}

// From the launch mark on: the mods request, the journal, the start and what it leaves behind.
asio::awaitable<Answer> launch_marked(PlayPort port, const Evaluated& e,
                                      std::uint64_t started_unix) {
  // The pending mark is already set here, so every end but Started must pass through the cleanup
  // further down.
  auto stopping = port.evaluation().stop_mods_request();
  co_await std::move(stopping);

  const LaunchJournalPort journal = port.journal();
  // Written before the start, so the intent is recorded before a game can exist. A failed write is
  // logged and does not stop the launch.
  auto writing = journal.write_journal(core::LaunchIntent{e.record.server_id, started_unix});
  const OpResult<Done> written = co_await std::move(writing);
  journal.log_journal_failure(sites::write_launch_journal, written);

  // Ending the mods request and writing the journal both waited, so the evaluation is checked once
  // more. When it is stale, the result keeps its initial Changed and the start is skipped.
  const bool stale =
      port.with_areas([&](const PlayAreas& areas) { return evaluation_out_of_date(areas, e); });
  StartResult result{StartEnd::Changed, {}};
  if (!stale) {
    auto starting = start_game(port, e);
    result = co_await std::move(starting);
  }

  // The mark and the journal entry stay in place for the launch that is now under way.
  if (result.end == StartEnd::Started) {
    co_return Answer{};
  }
  port.with_areas([&](const PlayAreas& areas) {
    areas.game.pending_launch.reset();
    auto& readiness = areas.evaluation.readiness;
    if (result.end == StartEnd::Changed) {
      // The record describes a server or list that no longer holds, so it is dropped instead of
      // being set back to Ready.
      readiness.reset();
      return;
    }
    if (result.end == StartEnd::Blocked) {
      areas.game.launch_problem = Problem::AntivirusBlocked{};
    }
    // Only a record still showing Launching is set back; any other state was written while the
    // start was awaited and is kept.
    if (readiness && readiness->state == ReadinessState::Launching) {
      readiness->state = ReadinessState::Ready;
      readiness->notice = Problem::Ready{};
    }
  });
  port.publish();
  if (result.end != StartEnd::Changed) {
    port.log_line(fmt::format("play failed: {}", result.text));
  }
  // No game was started, so the intent written above no longer describes a launch.
  auto clearing = clear_launch_journal(journal, started_unix);
  co_await std::move(clearing);
  switch (result.end) {
    case StartEnd::Changed:
      co_return std::unexpected(Problem{Problem::Changed{}});
    case StartEnd::Failed:
      co_return std::unexpected(
          Problem{Problem::ActionFailed{core::Action::Launch, std::move(result.text)}});
    // Started has returned above and stands here only to complete the switch. Blocked is answered
    // as success.
    case StartEnd::Blocked:
    case StartEnd::Started:
      break;
  }
  // The screen learns of a block through the launch problem.
  co_return Answer{};
}

// Everything the flow does while it holds the process lock.
asio::awaitable<Answer> play_locked(PlayPort port, std::uint64_t install_count) {
  const auto refusal = port.with_areas([&](const PlayAreas& areas) -> std::optional<Problem> {
    // The count was read before the wait for the process lock. If it was 4 then and an install has
    // begun since, it is 5 now and the launch is refused, even if that install has already ended.
    if (areas.updates.install_count != install_count) {
      return Problem::Changed{};
    }
    // An earlier Play gives up the process lock once its start is done, while its launch can still
    // be pending, so holding the lock does not rule this out.
    if (areas.game.pending_launch) {
      return Problem::AlreadyLaunching{};
    }
    if (areas.game.game_running) {
      return Problem::Running{};
    }
    return std::nullopt;
  });
  if (refusal) {
    co_return std::unexpected(*refusal);
  }

  auto evaluating = evaluate_current(port);
  const Evaluated e = co_await std::move(evaluating);
  (void)port.evaluation().log_readiness(e.generation, e.record);
  if (!e.plan) {
    co_return std::unexpected(e.record.notice);
  }
  // Catches a list that changed again after the last evaluation. The mark would refuse it too, but
  // only after the VPN route had been changed for it.
  const bool changed = port.with_areas([&](const PlayAreas& areas) {
    return areas.server_list.server_list_generation != e.generation;
  });
  if (changed) {
    co_return std::unexpected(Problem{Problem::Changed{}});
  }

  {
    // The guard lives to the end of this block and covers both the choice of target and the route
    // step. set_vpn_bypass takes the same lock, so reading the target after the wait sees a switch
    // that has just finished.
    auto locking = port.vpn().lock_routes();
    const std::optional<async::AsyncMutex::Guard> vpn_guard = co_await std::move(locking);
    if (!vpn_guard) {
      // The flow itself was called off while it waited: nothing is marked or started.
      co_return std::unexpected(Problem{Problem::Changed{}});
    }
    const auto target =
        port.with_areas([&](const PlayAreas& areas) { return route_target(areas, port.config()); });
    if (target) {
      // No result is looked at: the launch goes on however the route step ends.
      auto routing = vpn_route_step(port.vpn(), target->host, target->query_port);
      co_await std::move(routing);
    }
  }

  const std::uint64_t started_unix = port.wall().unix_now();
  // The checks and the mark share one hold of the state lock, so no other launch or list change
  // can slip in between them.
  const auto not_marked = port.with_areas([&](const PlayAreas& areas) -> std::optional<Problem> {
    if (auto refused = mark_refusal(areas, e)) {
      return refused;
    }
    // The empty braces leave the outcome at its first alternative, LaunchOutcomeUnknown.
    areas.game.pending_launch =
        PendingLaunch{e.record.server_id, port.clock().now(), started_unix, {}};
    areas.game.launch_problem.reset();
    if (auto& readiness = areas.evaluation.readiness) {
      readiness->state = ReadinessState::Launching;
      readiness->notice = Problem::Launching{};
    }
    return std::nullopt;
  });
  if (not_marked) {
    co_return std::unexpected(*not_marked);
  }
  port.publish();
  port.log_line(fmt::format("play: {}", e.record.server_id));

  // `e` goes in by reference; it lives in this coroutine's frame, which waits until the launch has
  // ended.
  auto launching = launch_marked(port, e, started_unix);
  Answer answer = co_await std::move(launching);
  // Whatever the start did, the readiness round looks at once.
  port.wake_readiness();
  co_return answer;
}

}  // namespace

std::expected<platform::GameLaunch, std::string> game_launch_of(const LaunchPlan& plan) {
  platform::GameLaunch launch;
  launch.game_dir = platform::text_path(plan.game.game_dir);
  launch.arguments = plan.arguments;
  // Keeps the plan's order: folders "a", "" and "b" give the two entries "a" and "b". A single
  // folder with ';' refuses the whole start, so the game is not run with that mod silently
  // missing.
  for (const auto& mod : plan.mods) {
    if (mod.folder.empty()) {
      continue;  // not installed: nothing to load
    }
    if (mod.folder.find(';') != std::string::npos) {
      return std::unexpected(
          fmt::format("the folder of mod {} holds ';' and cannot be given to the game", mod.id));
    }
    launch.mod_dirs.push_back(platform::text_path(mod.folder));
  }
  return launch;
}

asio::awaitable<Answer> play(PlayPort port) {
  // Asked before the process lock, so a press during an install is answered at once instead of
  // waiting. The flag and the count are read together, which lets play_locked notice an install
  // that starts later.
  const auto install_count =
      port.with_areas([](const PlayAreas& areas) -> std::optional<std::uint64_t> {
        if (areas.updates.update_installing) {
          return std::nullopt;
        }
        return areas.updates.install_count;
      });
  if (!install_count) {
    co_return std::unexpected(Problem{Problem::LauncherUpdating{}});
  }
  auto locking = port.lock_process();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(Problem{Problem::Changed{}});
  }
  // `guard` stays in this frame until play_locked has ended, so the process lock covers the whole
  // attempt.
  auto playing = play_locked(std::move(port), *install_count);
  co_return co_await std::move(playing);
}

}  // namespace kovra::runtime
