/*
 * Saves a changed settings record and passes its effects on. save_settings_change holds the
 * settings lock across the file write, then stores the copy and follows the selection in one state
 * section, and publishes last. The port's own methods only forward to the coordinator's lock,
 * signals and selection code.
 */
#include "runtime/coordinator/settings_port.h"

#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/ops/data_dir_ops.h"

#include <utility>

namespace kovra::runtime {

// The result holds references into the same areas and copies nothing, so it is good only as long
// as they are.
SelectionAreas SettingsAreas::selection() const {
  return {.settings = settings,
          .server_list = server_list,
          .game = game,
          .instance_docs = instance_docs,
          .sign_in_key = community.sign_in_key,
          .played_watch = community.played_watch};
}

asio::awaitable<std::optional<async::AsyncMutex::Guard>> SettingsPort::lock_settings() const {
  return coordinator().settings_lock.lock();
}

void SettingsPort::wake_live_servers() const {
  coordinator().wake_live_servers.signal();
}

void SettingsPort::wake_steam_watch() const {
  coordinator().wake_steam_watch.signal();
}

void SettingsPort::follow_selection(const SettingsAreas& areas) const {
  runtime::follow_selection(selection_followers(coordinator()), areas.selection());
}

asio::awaitable<std::expected<void, core::Problem>> save_settings_change(
    SettingsPort port, SettingsChange change, SettingsStoreHook on_store) {
  auto locking = port.lock_settings();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(lock_wait_cancelled());
  }

  // The state section ends with this copy, so the write runs outside it, while the guard keeps
  // another save from starting on the same old record and losing this change.
  core::Settings copy = port.with_areas([](const SettingsAreas& a) { return a.settings; });
  change(copy);
  auto writing = save_settings(port.env(), port.platform(), copy);
  const Done written = co_await std::move(writing);
  if (!written) {
    co_return std::unexpected(port.action_failed(core::Action::SaveSettings, written.error()));
  }
  port.with_areas([&](SettingsAreas& a) {
    a.settings = std::move(copy);
    // Runs after the new record is in place and before the selection is followed, so the followers
    // see what the hook reset.
    if (on_store) {
      on_store(a);
    }
    port.follow_selection(a);
  });
  port.publish();
  co_return std::expected<void, core::Problem>{};
}

}  // namespace kovra::runtime
