#include "app/console_launcher.h"

#include "app/app_identity.h"
#include "app/commands/command_console.h"
#include "app/shell/launcher_start.h"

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
  const auto data_dir = resolve_data_dir();
  if (!data_dir)
    return start_failed(data_dir.error());
  const auto launcher = create_launcher(*data_dir);
  if (!launcher)
    return start_failed(launcher.error());
  // Told before the loops and the forwarder start: a test waits for "ready" as the first line, and
  // a snapshot forwarded on a worker thread would otherwise come before it on a busy machine.
  write_console_line("ready");
  start_coordinator(*launcher, std::make_shared<ConsoleWindowPort>());

  run_command_console({.c = launcher->coordinator,
                       .app = std::make_shared<NoTray>(),
                       .state = std::make_shared<VoiceNativeState>(),
                       .tasks = launcher->tasks});
  // As when the window closes: the loops are not stopped, every state file is always written
  // whole, and the log's last lines are written before the process ends.
  launcher->coordinator->context().log().wait_idle();
  return 0;
}

}  // namespace kovra::app
