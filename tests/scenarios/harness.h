#pragma once

// The whole launcher without its window: the real coordinator on the real asynchronous runtime and
// blocking pool, a temporary data directory, the system's own services where this system has them
// and scripted ones where only Windows has them, and commands called by name with JSON arguments
// through the page's command table, exactly as the page calls them. Scenarios wait for what the
// snapshot, the log or the data directory says, each wait bounded far above what any load makes it
// take (kUnderLoad): a wait ends as soon as its condition holds, and only a failure waits it out.
//
//   Harness h;
//   h.start();
//   ASSERT_TRUE(h.wait_for_key("readiness.state", R"("NO_SERVER_SELECTED")", 10s));
//   EXPECT_EQ(h.call("select_server", R"({"id":"eu-1"})").json, "null");

#include "app/commands/command_call.h"
#include "app/commands/command_table.h"
#include "core/json/value.h"
#include "platform/os/os_services.h"
#include "runtime/coordinator/config/coordinator_config.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certs.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::runtime {
class Coordinator;
}

namespace kovra::test::scenario {

using namespace std::chrono_literals;

// The bound of the harness's waits: a scenario's step takes well under a second on a quiet machine,
// and on a busy one as long as the launcher's own limits and periods on the way (a round that timed
// out, its next round) and the disk under other programs' writes make it.
inline constexpr std::chrono::milliseconds kUnderLoad = 2min;

// The configuration's durations cut down so that a scenario takes seconds: loops come round within
// a second or two, and the waits that decide an outcome (a launch's settling, a stalled download)
// stay short.
[[nodiscard]] runtime::CoordinatorConfig short_durations();

// The value at a dotted path ("readiness.state", "servers.0.id"): members by name, array elements
// by index; none when the path leads nowhere.
[[nodiscard]] const core::json::Value* at_path(const core::json::Value& root,
                                               std::string_view path);

// A value's compact JSON text ("null" for a missing one), for comparisons and failure messages.
[[nodiscard]] std::string json_text(const core::json::Value* value);

class Harness {
 public:
  Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;
  // Stops the launcher (see stop) before the peers go.
  ~Harness();

  TempDir dir;
  // The configuration the next start uses (short_durations, version "0.1.5", an empty built-in
  // list). Peers fill in their addresses and keys when they are made.
  runtime::CoordinatorConfig config;
  // The services that exist only on Windows, scripted: the registry, Steam's client library inside
  // this process, the network helper, services, the event log, elevation. Set before start().
  FakeOs windows;
  // The Steam folder the launcher is told about (as a setting would), if any. Set before start().
  std::optional<std::filesystem::path> steam_dir;
  // Names the HTTP client sends elsewhere ("host:443:127.0.0.1:<port>").
  std::vector<std::string> http_connect_to;
  // Answers the launcher's runs of "curl" (Steam's Web API); every other program runs for real.
  // Without it curl fails as it does offline, so no scenario reaches outside this computer.
  std::function<std::optional<platform::ToolRun>(const platform::Command&)> on_curl;

  // The test CA every local HTTPS peer's certificate comes from; the launcher's client trusts it.
  [[nodiscard]] const TestCa& ca();

  [[nodiscard]] std::filesystem::path data_dir() const;
  // A file below the data directory, folders created.
  void write(std::string_view relative, std::string_view bytes) const;
  // A file below the data directory, or none when it cannot be read.
  [[nodiscard]] std::optional<std::string> read(std::string_view relative) const;
  [[nodiscard]] bool exists(std::string_view relative) const;
  // The names in a folder below the data directory, sorted; empty when there is none.
  [[nodiscard]] std::vector<std::string> list(std::string_view relative) const;
  // The system's hosts file as the launcher sees it (a copy below the temporary folder).
  [[nodiscard]] std::filesystem::path hosts_file() const;

  // Creates the coordinator on the data directory as the program's setup does and starts its run.
  void start();
  // Raises the cancel signal, waits (bounded) until every loop has ended and lets the coordinator,
  // its runtime and its log go. The data directory stays. Does nothing when not running.
  void stop();
  // stop() and start() on the same data directory: the launcher closed and opened again.
  void restart();
  [[nodiscard]] bool running() const;
  [[nodiscard]] runtime::Coordinator& coordinator() const;
  // What the page's commands reach while the launcher runs: the coordinator, its tasks' executor,
  // no window of its own.
  [[nodiscard]] const app::ShellValues& shell_values() const;

  // Calls a page command with its arguments as JSON text and waits (bounded) for its answer; a
  // command that does not answer within `limit` fails the test and gives a refusal.
  app::CommandAnswer call(std::string_view name, std::string_view args_json = "{}",
                          std::chrono::milliseconds limit = kUnderLoad);

  // The snapshot as the page receives it (through get_snapshot), parsed.
  [[nodiscard]] core::json::Value snapshot();
  // The compact JSON text at a path of the current snapshot ("null" when missing).
  [[nodiscard]] std::string key(std::string_view path);

  // Looks at the snapshot until `condition` holds, at most `limit`; whether it held. On a time-out
  // the test fails with `what` and the last snapshot.
  [[nodiscard]] bool wait_until(const std::function<bool(const core::json::Value&)>& condition,
                                std::chrono::milliseconds limit, std::string_view what);
  // Until the JSON text at `path` equals `json`.
  [[nodiscard]] bool wait_for_key(std::string_view path, std::string_view json,
                                  std::chrono::milliseconds limit = kUnderLoad);
  // Until some logged message equals `line`.
  [[nodiscard]] bool wait_for_log(std::string_view line,
                                  std::chrono::milliseconds limit = kUnderLoad);
  // Until a file exists below the data directory (or, with `present` false, is gone).
  [[nodiscard]] bool wait_for_file(std::string_view relative, bool present = true,
                                   std::chrono::milliseconds limit = kUnderLoad);
  // Looks at any condition until it holds, at most `limit`.
  [[nodiscard]] static bool poll(const std::function<bool()>& condition,
                                 std::chrono::milliseconds limit);

  // The messages logged so far in "logs/launcher.log" (this run and earlier ones), without their
  // time stamps.
  [[nodiscard]] std::vector<std::string> log_lines() const;
  [[nodiscard]] bool logged(std::string_view line) const;
  // Messages that begin with `prefix`, in order.
  [[nodiscard]] std::vector<std::string> log_lines_starting(std::string_view prefix) const;

  struct Run;

 private:
  std::optional<TestCa> ca_;
  std::unique_ptr<Run> run_;
};

// One step of a scenario: what is done, then what must be seen, each awaited within `limit`.
struct Step {
  std::string what{};
  std::function<void(Harness&)> act{};  // may be empty: the step only waits
  // (path, JSON text) pairs of the snapshot, all holding at once.
  std::vector<std::pair<std::string, std::string>> keys{};
  std::vector<std::string> log_lines{};     // each logged (at any time so far)
  std::vector<std::string> files{};         // each present below the data directory
  std::vector<std::string> absent_files{};  // each gone
  std::chrono::milliseconds limit = kUnderLoad;
};

// Runs the steps in order; stops at the first one whose expectations do not come true (the test
// has failed then, naming the step).
void run_steps(Harness& h, const std::vector<Step>& steps);

}  // namespace kovra::test::scenario
