#include "runtime/auto_update/update_worker.h"

#include "runtime/actions/update_commands.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/state/updates_state.h"

#include <algorithm>
#include <utility>

namespace kovra::runtime {

namespace {

bool check_due(const UpdatesState& updates, async::Clock::time_point now) {
  return !updates.next_update_check || *updates.next_update_check <= now;
}

// Reasons that only postpone the install (no candidate, the game running, no process list) are
// silent: the next round tries again.
asio::awaitable<void> automatic_install(UpdatePort port) {
  if (!auto_install_candidate_locked(port)) {
    co_return;
  }
  auto listing = list_running_programs(port.env(), port.platform());
  const std::expected<bool, core::Problem> running = co_await std::move(listing);
  if (!running || *running) {
    co_return;
  }
  auto installing = install_launcher_update(port, true);
  const ActionResult ended = co_await std::move(installing);
  (void)ended;  // the install keeps its outcome in the state and the log
}

}  // namespace

async::Clock::duration auto_update_wait(async::Clock::time_point now,
                                        std::optional<async::Clock::time_point> next_check) {
  if (!next_check || *next_check <= now) {
    return async::Clock::duration::zero();
  }
  return std::min<async::Clock::duration>(kAutoUpdateLookPeriod, *next_check - now);
}

asio::awaitable<void> run_auto_update_round(UpdatePort port) {
  if (!port.config().updater) {
    co_return;
  }
  const auto now = port.clock().now();
  const bool due =
      port.with_areas([&](const UpdateAreas& areas) { return check_due(areas.updates, now); });
  if (due) {
    auto checking = check_launcher_update(port);
    const auto ended = co_await std::move(checking);
    (void)ended;  // recorded in the state; a cancelled check leaves the next one due
  }
  auto installing = automatic_install(std::move(port));
  co_await std::move(installing);
}

async::Clock::duration auto_update_pause(const UpdatePort& port) {
  const auto now = port.clock().now();
  return port.with_areas(
      [&](const UpdateAreas& a) { return auto_update_wait(now, a.updates.next_update_check); });
}

}  // namespace kovra::runtime
