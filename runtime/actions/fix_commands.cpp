#include "runtime/actions/fix_commands.h"

#include "runtime/actions/admin_runs.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/network/checkup.h"
#include "runtime/ops/blocking_jobs.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kovra::runtime {

using core::AdminOutcome;
using core::Problem;

asio::awaitable<ActionResult> check_connection(std::shared_ptr<Coordinator> coordinator) {
  auto checking = run_checkup(std::move(coordinator));
  ActionResult answer = co_await std::move(checking);
  co_return answer;
}

asio::awaitable<ActionResult> fix_as_admin(std::shared_ptr<Coordinator> coordinator,
                                           core::Fix fix) {
  auto admin = begin_admin_action();
  if (!admin) {
    // Answering null here would tell the player the fix was done while nothing ran.
    co_return std::unexpected(
        core::action_failed_from_string(core::Action::FixAsAdmin, std::move(admin.error())));
  }
  auto install = coordinator->with_state(
      [](const CoordinatorState& state) { return state.evaluation.game_install; });
  auto applying =
      run_apply_fix_job(coordinator->env, coordinator->platform, fix, std::move(install));
  const async::JobResult<platform::AdminResult> job = co_await std::move(applying);
  const AdminOutcome outcome = admin_outcome_of(job);
  coordinator->log_line(core::fix_log_line(fix, outcome));

  ActionResult answer;
  if (std::holds_alternative<AdminOutcome::Done>(outcome.value) ||
      std::holds_alternative<AdminOutcome::Nothing>(outcome.value) ||
      std::holds_alternative<AdminOutcome::NoGame>(outcome.value)) {
    // Still holding the flag: nothing elevated changes the computer while the checkup looks at it.
    auto checking = run_checkup(coordinator);
    answer = co_await std::move(checking);
  } else if (auto failure = admin_failure_text(outcome)) {
    // The "fix" line above is the record of the failure: no failure line of its own.
    answer = std::unexpected(
        core::action_failed_from_string(core::Action::FixAsAdmin, std::move(*failure)));
  }
  release_admin_flag(*coordinator, std::move(*admin), job);
  co_return answer;
}

}  // namespace kovra::runtime
