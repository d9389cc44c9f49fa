// The launcher without its window, for the crash test: the coordinator on the real runtime over a
// data directory, with the scripted system where the launcher needs Windows (the registry's
// signed-in account, the process list, program starts) and a fixture Steam folder on disk.
//
//   kovra_crash_child DATA_DIR STEAM_DIR HOSTS_FILE WATCH_SECONDS
//
// It prints "ready" once the coordinator runs, then reads one command a line from standard input,
// "NAME JSON-ARGUMENTS", and runs them one after another through the page's command table,
// printing each answer as "answer N ok|refused JSON" (N counts from 0) before it reads the next.
// The end of standard input ends it. WATCH_SECONDS is how long a launch that never shows a game
// is watched before it is given up.

#include "app/commands/command_table.h"
#include "core/json/json.h"
#include "platform/net/http.h"
#include "platform/system/clock.h"
#include "platform/system/context.h"
#include "runtime/async/async_env.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/loops.h"
#include "tests/support/fake_os_services.h"

#include <fmt/format.h>
#include <unistd.h>
#include <asio/thread_pool.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace kovra;

void write_line(const std::string& line) {
  const std::string bytes = line + "\n";
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::write(1, bytes.data() + done, bytes.size() - done);
    if (got <= 0)
      std::_Exit(9);
    done += static_cast<std::size_t>(got);
  }
}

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
  write_line("ready");

  const app::ShellValues values{.c = coordinator,
                                .app = nullptr,
                                .state = std::make_shared<app::VoiceNativeState>(),
                                .tasks = workers.get_executor()};
  std::string line;
  for (int n = 0; std::getline(std::cin, line); ++n) {
    const auto space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string args_text = space == std::string::npos ? "{}" : line.substr(space + 1);
    auto args = core::json::parse(args_text);
    if (!args) {
      std::fprintf(stderr, "arguments that do not read: %s\n", line.c_str());
      return 4;
    }
    std::promise<app::CommandAnswer> answered;
    auto answer = answered.get_future();
    app::invoke_command(
        app::launcher_commands(), values, name, std::move(*args),
        app::Responder([&answered](app::CommandAnswer a) { answered.set_value(std::move(a)); }));
    const app::CommandAnswer a = answer.get();
    write_line(fmt::format("answer {} {} {}", n, a.ok ? "ok" : "refused", a.json));
  }
  // The launcher has no orderly stop of its own: nothing is pending once the log is written.
  coordinator->context().log().wait_idle();
  std::_Exit(0);
}
