#include "app/console_launcher.h"

#include "app/app_identity.h"
#include "app/commands/command_console.h"
#include "app/data_folder.h"
#include "app/launcher_runtime.h"
#include "app/update/launcher_updater.h"
#include "platform/system/clock.h"
#include "platform/system/context.h"
#include "runtime/async/async_env.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/compiled_config.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/snapshot_forwarder.h"
#include "runtime/run/loops.h"

#include <asio/thread_pool.hpp>

#include <cstdio>
#include <memory>
#include <string>

namespace kovra::app {

namespace {

// No window, so no tray to relabel.
class NoTray final : public ShellHandle {
 public:
  void set_tray_language(core::Language) override {}
};

int start_failed(const std::string& why) {
  std::fprintf(stderr, "KOVRA: the launcher could not start: %s\n", why.c_str());
  return kStartFailed;
}

}  // namespace

int run_console_launcher() {
  const auto data_dir =
      data_folder_in(platform::user_data_base_dir().value_or(std::filesystem::path()));
  if (!data_dir)
    return start_failed(data_dir.error());
  auto platform = platform::init_logs_and_http(*data_dir);
  if (!platform)
    return start_failed("the log could not start: " + platform.error().describe());

  auto* rt = new LauncherRuntime;  // never freed, see LauncherRuntime
  runtime::async::AsyncEnv env{rt->clock, *rt->wall, rt->blocking};
  // Without its own path the launcher still runs; an install then fails with the system's text.
  const auto program =
      (*platform)->os().programs->current_program().value_or(std::filesystem::path());
  auto coordinator = runtime::Coordinator::create(
      *platform, runtime::compiled_coordinator_config(updater_factory(program)), env);
  runtime::async::spawn(rt->workers.get_executor(),
                        runtime::forward_snapshots(std::make_shared<ConsoleWindowPort>(),
                                                   coordinator->snapshot_channel.subscribe()),
                        "snapshot forwarder", runtime::fault_log(*coordinator));
  runtime::async::spawn(rt->workers.get_executor(), runtime::run_coordinator(coordinator),
                        "coordinator", runtime::fault_log(*coordinator));
  write_console_line("ready");

  run_command_console({.c = coordinator,
                       .app = std::make_shared<NoTray>(),
                       .state = std::make_shared<VoiceNativeState>(),
                       .tasks = rt->workers.get_executor()});
  // As when the window closes: the loops are not stopped, every state file is always written
  // whole, and the log's last lines are written before the process ends.
  coordinator->context().log().wait_idle();
  return 0;
}

}  // namespace kovra::app
