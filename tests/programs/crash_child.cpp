// The launcher without its window, for the crash test: the coordinator on the real runtime over a
// data directory, with the scripted system where the launcher needs Windows (the registry's
// signed-in account, the process list, program starts) and a fixture Steam folder on disk.
//
//   kovra_crash_child DATA_DIR STEAM_DIR HOSTS_FILE WATCH_SECONDS
//
// It speaks the launcher's console lines (app/commands/command_console.h) without snapshots:
// "ready" once the coordinator runs, then one command a line from standard input, each answered
// before the next is read. The end of standard input ends it. WATCH_SECONDS is how long a launch
// that never shows a game is watched before it is given up.

#include "app/commands/command_console.h"
#include "platform/base/clock.h"
#include "platform/context/context.h"
#include "platform/net/http.h"
#include "platform/os/process_ids.h"
#include "runtime/async/async_env.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/run/loops.h"
#include "tests/support/fake_os_services.h"

#include <asio/thread_pool.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace kovra;

// The system as a player's computer with Steam running and signed in.
test::FakeOs player_system(const std::filesystem::path& steam_dir,
                           const std::filesystem::path& hosts) {
  test::FakeOs os;
  os.places->steam_default = steam_dir;
  os.places->hosts = hosts;
  os.registry->set(platform::RegistryRoot::CurrentUser, "Software\\Valve\\Steam\\ActiveProcess",
                   "ActiveUser",
                   platform::RegistryValue{platform::kRegDword, std::string("\x07\0\0\0", 4)});
  os.processes->images = std::optional<std::vector<std::string>>(
      std::vector<std::string>{"explorer.exe", "steam.exe"});
  os.programs->on_run = [](const platform::Command&) -> std::optional<platform::ToolRun> {
    return platform::ToolRun{0, R"({"response":{"result":1,"publishedfiledetails":[]}})"};
  };
  return os;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: kovra_crash_child DATA_DIR STEAM_DIR HOSTS_FILE WATCH_SECONDS\n", stderr);
    return 2;
  }
  const std::filesystem::path data_dir = argv[1];
  const test::FakeOs os = player_system(argv[2], argv[3]);
  const auto watch = std::chrono::seconds(std::atoi(argv[4]));

  // As the program's setup: the log, and the removal of what killed runs left behind.
  auto base = platform::init_logs_and_http(data_dir);
  if (!base) {
    std::fprintf(stderr, "the log could not start: %s\n", base.error().describe().c_str());
    return 3;
  }
  auto context = std::make_shared<const platform::PlatformContext>(
      (*base)->log(), data_dir, platform::build_http_client({}), os.services());

  asio::thread_pool workers(4);
  runtime::async::SteadyClock clock;
  const platform::SystemWallClock wall;
  runtime::async::ThreadBlockingPool pool;
  runtime::CoordinatorConfig config = runtime::default_durations();
  config.version = "0.1.5";
  config.builtin_servers = "[]\n";
  config.launch_watch_interval = watch;
  auto coordinator = runtime::Coordinator::create(std::move(context), std::move(config),
                                                  runtime::async::AsyncEnv{clock, wall, pool});
  runtime::async::spawn(workers.get_executor(), runtime::run_coordinator(coordinator),
                        "coordinator", runtime::fault_log(*coordinator));
  app::write_console_line("ready");

  const app::ShellValues values{.c = coordinator,
                                .app = nullptr,
                                .state = std::make_shared<app::VoiceNativeState>(),
                                .tasks = workers.get_executor()};
  app::run_command_console(values);
  // The launcher has no orderly stop of its own: nothing is pending once the log is written.
  coordinator->context().log().wait_idle();
  platform::end_this_process(0);
}
