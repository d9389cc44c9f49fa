/*
 * Carries a download request from the first check to its recorded outcome. ask_steam_for_mods
 * confirms that the request is still wanted, ends the running one, starts the helper child and
 * stores the new request under a fresh number; a spawned watch_mods_request then polls the child
 * and applies its messages. To end, a request is first taken out of the state and then passed to
 * finish_mods_request, so only the party that took it finishes it. Starting, replacing and ending
 * happen under the mods lock, while the state itself is touched inside with_areas.
 */
#include "runtime/steam/mods_request.h"

#include "core/steam/helper_protocol.h"
#include "runtime/async/spawn.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/ops/blocking_jobs.h"
#include "runtime/ops/preparations.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/steam/mods_restart_ops.h"

#include <fmt/format.h>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <exception>
#include <utility>

namespace kovra::runtime {

namespace {

bool asks_for(const ModsRequestRun& request, const std::string& id) {
  return std::ranges::any_of(request.mods, [&](const core::ModKey& key) { return key.id == id; });
}

void keep_problem(ModsRequestRun& request, const core::ModsJobProblem& next) {
  request.problem = core::keep_final_request_error(request.problem, next);
}

std::expected<void, core::Problem> called_off(const SteamPort& port) {
  port.log_line(kModsCalledOffLine);
  return std::unexpected(core::Problem{core::Problem::Changed{}});
}

// The log is taken first, because the port is moved into the watch task on the next line.
void spawn_watcher(const asio::any_io_executor& ex, SteamPort port, std::uint64_t seq) {
  auto log = port.fault_log();
  auto task = watch_mods_request(std::move(port), seq);
  async::spawn(ex, std::move(task), "asking Steam for mods: download watch", std::move(log));
}

}  // namespace

// A recorded problem outlives both a stop and a clean end. With nothing recorded, a clean end is a
// success only if the child said "done": an empty record with `done` false gives HelperFailed. A
// problem the watcher found is weighed against the recorded one.
std::optional<core::ModsJobProblem> final_request_problem(
    const std::optional<core::ModsJobProblem>& recorded, bool done, const ModsRequestEnd& end) {
  if (std::holds_alternative<ModsRequestStopped>(end)) {
    return recorded;
  }
  if (std::holds_alternative<ModsRequestEndedClean>(end)) {
    if (recorded) {
      return recorded;
    }
    if (done) {
      return std::nullopt;
    }
    return core::ModsJobProblem{core::ModsJobProblem::HelperFailed{}};
  }
  return core::keep_final_request_error(recorded, std::get<core::ModsJobProblem>(end));
}

// The running request must be present, as it is dereferenced at once; the watcher makes sure of
// that with is_ours in the same with_areas call.
bool apply_mods_message(ModsState& mods, const core::HelperMessage& message,
                        std::vector<std::string>& refusals) {
  ModsRequestRun& request = *mods.mods_request;
  using M = core::HelperMessage;
  if (std::holds_alternative<M::Ready>(message.value)) {
    core::reset_mods_request_failures(mods.mods_backoff, request.server_id);
    return true;
  }
  if (const auto* item = std::get_if<M::Item>(&message.value)) {
    // A message about a mod that was not asked for leaves no row in the progress table and does
    // not put off the stall limit.
    if (!asks_for(request, item->id)) {
      return false;
    }
    ModProgress& progress = mods.mods_progress[item->id];
    progress.downloaded = item->downloaded;
    progress.total = item->total;
    progress.state_bits = item->phase;
    return true;
  }
  if (const auto* error = std::get_if<M::Error>(&message.value)) {
    if (!asks_for(request, error->id)) {
      return false;
    }
    // A refusal marks this one mod and counts as progress; the request goes on for the others
    // until the child finishes, says "done" or stalls.
    mods.mods_progress[error->id].failed = true;
    refusals.push_back(fmt::format("{}: Steam result {}", error->id, error->result));
    keep_problem(request, core::ModsJobProblem::ItemFailed{error->id, error->result});
    return true;
  }
  if (const auto* fail = std::get_if<M::Fail>(&message.value)) {
    keep_problem(request, fail->reason);
    return true;
  }
  // "done" says nothing about the items: it is no progress.
  request.done = true;
  return false;
}

asio::awaitable<std::expected<void, core::Problem>> ask_steam_for_mods(SteamPort port,
                                                                       std::string server_id,
                                                                       core::ModKeyList mods,
                                                                       bool automatic) {
  auto locking = port.lock_mods();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(lock_wait_cancelled());
  }

  if (!build_mods_request(port, server_id, mods, automatic, true)) {
    co_return called_off(port);
  }
  // The old child is stopped before a new one starts. Meanwhile the selection, the settings or the
  // game may change, so the request is checked again, this time without the running-request test,
  // since none is left.
  co_await take_mods_request(port);
  if (!build_mods_request(port, server_id, mods, automatic, false)) {
    co_return called_off(port);
  }
  // The helper works from the Steam folder, which the game install does not name.
  auto finding = retry_find_steam_dir_in_steam_action(port.env(), port.platform());
  const OpResult<SteamDir> steam_dir = co_await std::move(finding);
  if (!steam_dir || !*steam_dir) {
    // The check above passed and so left the backoff record alone; the end has to be reported
    // here.
    port.with_areas([&](SteamAreas& areas) {
      core::end_mods_request(areas.mods.mods_backoff, server_id, mods);
    });
    co_return called_off(port);
  }

  std::vector<std::string> ids;
  ids.reserve(mods.size());
  for (const auto& key : mods) {
    ids.push_back(key.id);
  }
  const std::size_t count = ids.size();
  auto starting =
      retry_start_workshop_helper(port.env(), port.platform(), **steam_dir, std::move(ids));
  // A cancel during the start gives an empty result, which value_or turns into a failure, so it
  // takes the same path as a child that did not start.
  auto raced = async::until_cancelled(port.cancel(), std::move(starting));
  const OpResult<std::shared_ptr<platform::WorkshopHelper>> started =
      (co_await std::move(raced)).value_or(std::unexpected(OpFailure::cancelled()));

  const auto now = port.clock().now();
  const auto uptime = port.since_start();
  // The outcome is stored in one step: a failure goes into the backoff record and the shown
  // problem, while a start clears the previous progress and problem. The 0 is not used, since the
  // function returns before it would spawn a watcher.
  const std::uint64_t seq = port.with_areas([&](SteamAreas& areas) -> std::uint64_t {
    ModsState& state = areas.mods;
    state.mods_server_id = server_id;
    if (!started) {
      const core::ModsJobProblem problem = core::ModsJobProblem::HelperFailed{};
      core::record_mods_request_result(state.mods_backoff, server_id, mods, uptime, problem);
      state.mods_problem = problem;
      return 0;
    }
    state.mods_progress.clear();
    state.mods_problem.reset();
    // A new number for each start lets a leftover watcher see that the running request is not its
    // own, even for the same server and mods: after request 4 this one is 5, and watcher 4 leaves.
    const std::uint64_t next = ++state.mods_request_seq;
    state.mods_request = ModsRequestRun{server_id, mods, *started, std::nullopt, now, next, false};
    return next;
  });
  port.publish();

  if (!started) {
    port.log_line(fmt::format("Workshop helper did not start: {}", started.error().text));
    co_return std::unexpected(
        core::action_failed_from_string(core::Action::DownloadMods, started.error().text));
  }
  port.log_line(fmt::format("asking Steam for {} mod(s)", count));
  const auto ex = co_await asio::this_coro::executor;
  spawn_watcher(ex, port, seq);
  co_return std::expected<void, core::Problem>{};
}

asio::awaitable<void> watch_mods_request(SteamPort port, std::uint64_t seq) {
  const auto is_ours = [seq](const ModsState& mods) {
    return mods.mods_request && mods.mods_request->seq == seq;
  };
  for (;;) {
    auto waiting =
        async::mods_watch_wait(port.clock(), port.cancel(), port.config().mods_watch_period);
    const async::WaitResult waited = co_await std::move(waiting);
    if (waited == async::WaitResult::Cancelled) {
      co_await stop_mods_request(port);
      co_return;
    }

    // The shared pointer keeps the helper alive through the poll even if the request is taken out
    // of the state meanwhile.
    const auto helper =
        port.with_areas([&](const SteamAreas& areas) -> std::shared_ptr<platform::WorkshopHelper> {
          return is_ours(areas.mods) ? areas.mods.mods_request->helper : nullptr;
        });
    if (!helper) {
      co_return;
    }
    // Outside every lock: the poll takes only the child's own.
    platform::HelperPoll poll = helper->poll();

    const auto now = port.clock().now();
    const auto stall_limit = port.config().mods_request_stall_limit;
    std::vector<std::string> refusals;
    bool progress = false;
    // The result has three cases: empty outside means the request is no longer ours, empty inside
    // means it goes on, and a value in both is the way it ended.
    const auto end =
        port.with_areas([&](SteamAreas& areas) -> std::optional<std::optional<ModsRequestEnd>> {
          if (!is_ours(areas.mods)) {
            return std::nullopt;
          }
          for (const auto& message : poll.messages) {
            // The call stands before `||` so that every message is applied, even after one has
            // counted as progress.
            progress = apply_mods_message(areas.mods, message, refusals) || progress;
          }
          ModsRequestRun& request = *areas.mods.mods_request;
          // Progress is stamped before the stall test, so a message in this poll puts the stall
          // off. With a limit of 60 s, say, and the last progress at 100 s, a quiet poll at 159 s
          // goes on and one at 160 s ends as Stalled.
          if (progress) {
            request.progress_at = now;
          }
          if (poll.finished || request.done) {
            return ModsRequestEnd{ModsRequestEndedClean{}};
          }
          if (now - request.progress_at >= stall_limit) {
            return ModsRequestEnd{core::ModsJobProblem{core::ModsJobProblem::Stalled{}}};
          }
          return std::optional<ModsRequestEnd>{};
        });
    if (!end) {
      co_return;
    }
    for (const auto& refusal : refusals) {
      port.log_line(fmt::format("Steam refused a mod: {}", refusal));
    }
    if (!*end) {
      if (progress) {
        port.publish();
      }
      continue;
    }

    auto locking = port.lock_mods();
    const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
    if (!guard) {
      co_return;
    }
    // The request may have been replaced or stopped during the wait for the lock, so its number is
    // checked again before it is taken.
    auto taken = port.with_areas([&](SteamAreas& areas) -> std::optional<ModsRequestRun> {
      if (!is_ours(areas.mods)) {
        return std::nullopt;
      }
      return std::exchange(areas.mods.mods_request, std::nullopt);
    });
    if (taken) {
      co_await finish_mods_request(port, std::move(*taken), **end);
    }
    co_return;
  }
}

// The state is emptied before the finish, which waits for the child to stop: a watcher that looks
// meanwhile finds no request and leaves, instead of finishing it a second time.
asio::awaitable<void> take_mods_request(SteamPort port) {
  auto taken = port.with_areas(
      [](SteamAreas& areas) { return std::exchange(areas.mods.mods_request, std::nullopt); });
  if (taken) {
    const ModsRequestEnd stopped = ModsRequestStopped{};
    auto finishing = finish_mods_request(port, std::move(*taken), stopped);
    co_await std::move(finishing);
  }
}

asio::awaitable<void> stop_mods_request(SteamPort port) {
  auto locking = port.lock_mods();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return;
  }
  co_await take_mods_request(port);
}

asio::awaitable<void> finish_mods_request(SteamPort port, ModsRequestRun request,
                                          ModsRequestEnd end) {
  auto stopping = run_stop_helper_job(port.env(), request.helper);
  const auto stopped = co_await std::move(stopping);
  (void)stopped;  // the request has ended whatever the stop reports

  const auto final_problem = final_request_problem(request.problem, request.done, end);
  // A stop after a recorded problem counts as that problem: Stopped with ItemFailed on record goes
  // to record_mods_request_result, and only a stop with nothing on record merely ends the backoff
  // entry.
  const bool only_stopped = std::holds_alternative<ModsRequestStopped>(end) && !final_problem;
  const auto uptime = port.since_start();
  port.with_areas([&](SteamAreas& areas) {
    if (only_stopped) {
      core::end_mods_request(areas.mods.mods_backoff, request.server_id, request.mods);
    } else {
      core::record_mods_request_result(areas.mods.mods_backoff, request.server_id, request.mods,
                                       uptime, final_problem);
    }
    areas.mods.mods_problem = final_problem;
  });
  if (only_stopped) {
    port.log_line(kModsStoppedLine);
  } else {
    port.log_line(core::mods_request_end_log_line(final_problem));
  }
  port.publish();
  port.wake_readiness();
}

asio::awaitable<void> mods_request_task(SteamPort port, std::string server_id,
                                        core::ModKeyList mods, ModsTaskCount count) {
  // The count goes down when this frame ends, however the request went.
  const ModsTaskCount held = std::move(count);
  // `true` makes both checks compare with auto_download_list, which also depends on the settings,
  // instead of missing_mod_list.
  auto asking = ask_steam_for_mods(port, std::move(server_id), std::move(mods), true);
  const auto answer = co_await std::move(asking);
  (void)answer;  // an automatic request leaves only its log line and its state
}

}  // namespace kovra::runtime
