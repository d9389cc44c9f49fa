#include "runtime/actions/command_frame.h"

#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/ops/data_dir_ops.h"

#include <optional>

namespace kovra::runtime {

CommandReply reply_of(const ActionResult& result) {
  if (!result) {
    return {false, core::problem_to_value(result.error())};
  }
  return {true, core::json::Value(nullptr)};
}

CommandReply reply_of(const ValueResult& result) {
  if (!result) {
    return {false, core::problem_to_value(result.error())};
  }
  return {true, *result};
}

CommandReply refused_reply(std::string text) {
  return {false, core::json::Value(std::move(text))};
}

asio::awaitable<ActionResult> save_settings_change(std::shared_ptr<Coordinator> coordinator,
                                                   SettingsChange change,
                                                   SettingsStoreHook on_store) {
  auto locking = coordinator->settings_lock.lock();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(lock_wait_cancelled());
  }

  core::Settings copy =
      coordinator->with_state([](const CoordinatorState& state) { return state.settings; });
  change(copy);
  auto writing = save_settings(coordinator->env, coordinator->platform, copy);
  const Done written = co_await std::move(writing);
  if (!written) {
    co_return std::unexpected(
        action_failed(*coordinator, core::Action::SaveSettings, written.error()));
  }
  coordinator->with_state([&](CoordinatorState& state) {
    state.settings = std::move(copy);
    if (on_store) {
      on_store(state);
    }
    follow_selection(selection_followers(*coordinator), SelectionAreas::of(state));
  });
  publish_snapshot(*coordinator);
  co_return ActionResult{};
}

std::optional<std::string> side_effect_failure(const ActionOutcome& outcome) {
  switch (outcome.status()) {
    case RetryStatus::Ok:
      return std::nullopt;
    case RetryStatus::Failed:
      return outcome.error();
    case RetryStatus::TimedOut:
    case RetryStatus::Cancelled:
      break;
  }
  return std::string(kTimedOutText);
}

ActionResult side_effect_answer(const Coordinator& coordinator, core::Action action,
                                const ActionOutcome& outcome) {
  auto failure = side_effect_failure(outcome);
  if (!failure) {
    return {};
  }
  return std::unexpected(action_failed(coordinator, action, std::move(*failure)));
}

}  // namespace kovra::runtime
