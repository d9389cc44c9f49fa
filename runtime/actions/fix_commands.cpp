#include "runtime/actions/fix_commands.h"

#include "runtime/actions/admin_runs.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/network/checkup.h"
#include "runtime/ops/blocking_jobs.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kovra::runtime {

using core::AdminOutcome;
using core::Problem;

asio::awaitable<ActionResult> check_connection(ConnectionPort port) {
  auto checking = run_checkup(std::move(port));
  ActionResult answer = co_await std::move(checking);
  co_return answer;
}

asio::awaitable<ActionResult> fix_as_admin(ConnectionPort port, core::Fix fix) {
  auto admin = begin_admin_action();
  if (!admin) {
    // Answering null here would tell the player the fix was done while nothing ran.
    co_return std::unexpected(
        core::action_failed_from_string(core::Action::FixAsAdmin, std::move(admin.error())));
  }
  auto install =
      port.with_areas([](const ConnectionAreas& a) { return a.evaluation.game_install; });
  auto applying = run_apply_fix_job(port.env(), port.platform(), fix, std::move(install));
  const async::JobResult<platform::AdminResult> job = co_await std::move(applying);
  const AdminOutcome outcome = admin_outcome_of(job);
  port.log_line(core::fix_log_line(fix, outcome));

  ActionResult answer;
  if (std::holds_alternative<AdminOutcome::Done>(outcome.value) ||
      std::holds_alternative<AdminOutcome::Nothing>(outcome.value) ||
      std::holds_alternative<AdminOutcome::NoGame>(outcome.value)) {
    // Still holding the flag: nothing elevated changes the computer while the checkup looks at it.
    auto checking = run_checkup(port);
    answer = co_await std::move(checking);
  } else if (auto failure = admin_failure_text(outcome)) {
    // The "fix" line above is the record of the failure: no failure line of its own.
    answer = std::unexpected(
        core::action_failed_from_string(core::Action::FixAsAdmin, std::move(*failure)));
  }
  release_admin_flag(port.env().pool, std::move(*admin), job);
  co_return answer;
}

}  // namespace kovra::runtime
