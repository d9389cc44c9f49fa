#include "app/commands/shell_commands.h"

#include "core/json/value.h"
#include "core/snapshot/snapshot.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/launch/play_flow.h"

#include <optional>
#include <string>
#include <utility>

namespace kovra::app {

CommandAnswer get_snapshot_answer(const runtime::Coordinator& c) {
  return {true, core::snapshot_to_json(runtime::current_snapshot(c))};
}

void refresh_loops(runtime::Coordinator& c) {
  c.wake.signal();
  c.wake_live_servers.signal();
  c.wake_steam_watch.signal();
}

asio::awaitable<CommandAnswer> launch_command(std::shared_ptr<runtime::Coordinator> c) {
  auto playing = runtime::play(std::move(c));
  const std::expected<void, core::Problem> played = co_await std::move(playing);
  if (!played)
    co_return refused(core::problem_to_value(played.error()));
  co_return resolved(core::json::Value(nullptr));
}

runtime::DiagnosticsHanded diagnostics_input(const runtime::Coordinator& c) {
  runtime::DiagnosticsHanded handed;
  handed.snapshot = runtime::current_snapshot(c);
  handed.hidden_words = c.with_state([](const runtime::CoordinatorState& state) {
    return runtime::collect_hidden_words(server_list_area(state).servers,
                                         community_area(state).sign_in_key.key);
  });
  handed.version = c.config.version;
  return handed;
}

asio::awaitable<CommandAnswer> get_diagnostics_command(std::shared_ptr<runtime::Coordinator> c) {
  runtime::DiagnosticsHanded handed = diagnostics_input(*c);
  // The gathering runs under a cancel signal of its own that nothing fires, with its own 10 s.
  auto gathering = runtime::retry_gather_diagnostics(c->env, c->platform, std::move(handed));
  const runtime::OpResult<std::string> report = co_await std::move(gathering);
  co_return resolved(core::json::Value(
      report ? *report
             : runtime::no_value_words(runtime::sites::gather_diagnostics, report.error())));
}

}  // namespace kovra::app
