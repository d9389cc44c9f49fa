#include "app/shell/launcher_start.h"

#include "app/data_folder.h"
#include "app/launcher_runtime.h"
#include "app/update/launcher_updater.h"
#include "platform/storage/data_dir.h"
#include "runtime/async/async_env.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/config/compiled_config.h"
#include "runtime/coordinator/publishing/snapshot_forwarder.h"
#include "runtime/run/loops.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::app {

std::expected<std::filesystem::path, std::string> resolve_data_dir() {
  return data_folder_in(platform::user_data_base_dir().value_or(std::filesystem::path()));
}

std::expected<LauncherStart, std::string> create_launcher(const std::filesystem::path& data_dir) {
  auto platform = platform::init_logs_and_http(data_dir);
  if (!platform)
    return std::unexpected(fmt::format("the log could not start: {}", platform.error().describe()));

  auto* rt = new LauncherRuntime;  // never freed, see LauncherRuntime
  runtime::async::AsyncEnv env{rt->clock, *rt->wall, rt->blocking};
  auto coordinator = runtime::Coordinator::create(
      *platform,
      runtime::compiled_coordinator_config(
          updater_factory(launcher_program_file(), data_dir / platform::kUpdateFolder,
                          [log = *platform](std::string_view line) { log->log_line(line); })),
      env);
  return LauncherStart{.platform = *platform,
                       .coordinator = std::move(coordinator),
                       .tasks = rt->workers.get_executor()};
}

void start_coordinator(const LauncherStart& launcher, std::shared_ptr<runtime::WindowPort> window) {
  const auto& coordinator = launcher.coordinator;
  runtime::async::spawn(
      launcher.tasks,
      runtime::forward_snapshots(std::move(window), coordinator->snapshot_channel.subscribe()),
      "snapshot forwarder", runtime::fault_log(*coordinator));
  runtime::async::spawn(launcher.tasks, runtime::run_coordinator(coordinator), "coordinator",
                        runtime::fault_log(*coordinator));
}

}  // namespace kovra::app
