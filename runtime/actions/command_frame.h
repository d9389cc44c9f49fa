#pragma once

// What every command body shares: how its typed arguments arrive and its result becomes the
// page's answer, and the routines that bodies run for a side effect and a blocking job. The
// dispatcher decodes the arguments (core/records/command_args.h) and owns the table of command
// names.

#include "core/json/value.h"
#include "core/snapshot/problem.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/ops/call_site_run.h"
#include "runtime/ops/program_starts.h"
#include "runtime/ops/retry.h"

#include <asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>
#include <utility>

namespace kovra::runtime {

// A body's result: done (answered null), or the problem answered instead.
using ActionResult = std::expected<void, core::Problem>;
// A body that answers a value on success.
using ValueResult = std::expected<core::json::Value, core::Problem>;

// What the page receives for one command: the answer, or the error. The error is a problem's JSON
// object, or for arguments that did not decode, the dispatcher's text as a JSON string.
struct CommandReply {
  bool ok = true;
  core::json::Value value;
};

[[nodiscard]] CommandReply reply_of(const ActionResult& result);
[[nodiscard]] CommandReply reply_of(const ValueResult& result);
[[nodiscard]] CommandReply refused_reply(std::string text);

// Runs `body(args)` when the arguments decoded; otherwise answers the decoding's text without
// running anything or logging.
template <class Args, class Body>
asio::awaitable<CommandReply> run_command(std::expected<Args, std::string> args, Body body) {
  if (!args) {
    co_return refused_reply(std::move(args.error()));
  }
  auto running = body(std::move(*args));
  auto result = co_await std::move(running);
  co_return reply_of(result);
}

// What a side effect failed with: the operation's error text, and "timed out" for its limit or a
// cancel; none when it succeeded.
[[nodiscard]] std::optional<std::string> side_effect_failure(const ActionOutcome& outcome);

// A side effect's outcome as the answer on behalf of `action`: its failure, logged once as the
// action's.
[[nodiscard]] ActionResult side_effect_answer(const WorkerFacilities& port, core::Action action,
                                              const ActionOutcome& outcome);

// Runs a side effect (a program start, an opening) exactly once under the side-effect policy.
// `job(ctx)` gives std::expected<void, std::string>.
template <class Job>
asio::awaitable<ActionResult> run_side_effect(WorkerFacilities port, core::Action action, Job job) {
  auto running = run_blocking_action(port.env(), port.platform(), std::move(job));
  const ActionOutcome outcome = co_await std::move(running);
  co_return side_effect_answer(port, action, outcome);
}

// Runs a blocking job under `policy` and the coordinator's cancel signal and hands the outcome on
// as it is: unlike run_blocking, a job that failed stays apart from one that ran out of time.
// `job(ctx)` gives std::expected<V, std::string>.
template <class Job>
asio::awaitable<RetryOutcome<JobValueOf<Job>, std::string>> run_job_outcome(WorkerFacilities port,
                                                                            RetryPolicy policy,
                                                                            Job job) {
  auto running =
      run_blocking_outcome(port.env(), policy, port.cancel(), port.platform(), std::move(job));
  auto outcome = co_await std::move(running);
  co_return outcome;
}

}  // namespace kovra::runtime
