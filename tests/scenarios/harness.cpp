#include "tests/scenarios/harness.h"

#include "app/commands/command_table.h"
#include "core/json/json.h"
#include "core/json/writer.h"
#include "platform/base/clock.h"
#include "platform/context/context.h"
#include "platform/net/http.h"
#include "platform/os/os_services.h"
#include "platform/storage/files.h"
#include "platform/storage/log.h"
#include "runtime/async/async_env.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/run/loops.h"
#include "tests/scenarios/system_stand_ins.h"
#include "tests/support/programs.h"

#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace kovra::test::scenario {

namespace {

// "2026-01-01T00:00:00Z " in front of every logged message.
constexpr std::size_t kStampLength = 21;

// The tray's language goes nowhere: there is no window.
class NoWindow final : public app::ShellHandle {
 public:
  void set_tray_language(core::Language) override {}
};

// This system's program starts, but the Steam Web API's tool answered by the scenario.
class ScenarioPrograms final : public platform::Programs {
 public:
  ScenarioPrograms(std::shared_ptr<const platform::Programs> system,
                   std::function<std::optional<platform::ToolRun>(const platform::Command&)> curl)
      : system_(std::move(system)), curl_(std::move(curl)) {}

  std::expected<void, platform::PlatformError> spawn_detached(
      const platform::Command& command) const override {
    return system_->spawn_detached(command);
  }
  std::expected<void, platform::PlatformError> open_with(
      const platform::Command& command, std::chrono::milliseconds wait) const override {
    return system_->open_with(command, wait);
  }
  std::expected<platform::ToolRun, platform::PlatformError> run_hidden(
      const platform::Command& command) const override {
    // The stem matches both "curl" and "curl.exe" in whatever folder, so a real curl is not run
    // from here. With no callback set, each such run ends with exit code 7 and no output.
    if (command.program.stem() == "curl") {
      // curl's own code for "could not connect".
      auto run =
          curl_ ? curl_(command) : std::optional<platform::ToolRun>(platform::ToolRun{7, ""});
      // A callback that returns nothing plays a computer without curl: the caller sees the error
      // of a program that was not found, not a failed run.
      if (!run)
        return std::unexpected(
            platform::PlatformError::file_not_found("start", platform::path_text(command.program)));
      return std::move(*run);
    }
    return system_->run_hidden(command);
  }
  std::expected<platform::PipedChild, platform::PlatformError> start_piped(
      const platform::Command& command,
      std::span<const platform::EnvironmentEntry> extra_env) const override {
    return system_->start_piped(command, extra_env);
  }
  std::expected<std::filesystem::path, platform::PlatformError> this_code_path() const override {
    return system_->this_code_path();
  }

 private:
  std::shared_ptr<const platform::Programs> system_;
  std::function<std::optional<platform::ToolRun>(const platform::Command&)> curl_;
};

// This system's process list, without the Steam and game stand-ins of other scenarios that run
// beside this one: a process of such a name counts only when its program or its working folder
// lies in this scenario's temporary folder.
class ScenarioProcesses final : public platform::Processes {
 public:
  ScenarioProcesses(std::shared_ptr<const platform::Processes> system, std::filesystem::path root)
      : system_(std::move(system)), root_(std::move(root)) {}

  std::optional<std::vector<std::string>> running_images() const override {
    // Built on the filtered snapshot, so that both views of the process list agree. A list that
    // could not be read stays nullopt and is not turned into an empty one.
    auto entries = snapshot();
    if (!entries)
      return std::nullopt;
    std::vector<std::string> names;
    for (auto& entry : *entries)
      names.push_back(std::move(entry.image));
    return names;
  }

  std::optional<std::vector<platform::ProcessEntry>> snapshot() const override {
    auto entries = system_->snapshot();
    if (!entries)
      return entries;
    // Both conditions are needed: processes with other names stay in the list wherever they run,
    // and a watched name goes only when it belongs to someone else.
    std::erase_if(*entries, [&](const platform::ProcessEntry& entry) {
      return watched(entry.image) && !ours(entry.pid);
    });
    return entries;
  }

  std::vector<platform::WindowEntry> top_level_windows() const override {
    return system_->top_level_windows();
  }

 private:
  static bool watched(std::string_view image) {
    // These names must be lower case, since only the image's letters are lowered before comparing:
    // "Steam.exe" matches "steam.exe". The cast matters because tolower is undefined for negative
    // char values.
    for (const std::string_view name : {"steam.exe", "dayz_x64.exe", "dayz_be.exe"})
      if (image.size() == name.size() &&
          std::equal(image.begin(), image.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
          }))
        return true;
    return false;
  }

  bool ours(std::uint32_t pid) const { return process_inside(pid, root_); }

  std::shared_ptr<const platform::Processes> system_;
  std::filesystem::path root_;
};

}  // namespace

runtime::CoordinatorConfig short_durations() {
  // Starting from the defaults means that a duration not set below keeps its normal length. A test
  // can still change single values in the harness's config before start().
  auto c = runtime::default_durations();
  c.readiness_period = 250ms;
  c.readiness_period_unfocused = 500ms;
  c.live_servers_period = 1s;
  c.steam_watch_period = 1s;
  c.launch_watch_interval = 500ms;
  c.launch_settle_time = 3s;
  c.workshop_details_ttl = 30s;
  c.workshop_details_ttl_unready = 5s;
  c.workshop_details_retry = 2s;
  c.steam_close_wait = 3s;
  c.steam_restart_wait = 1s;
  c.steam_restart_hold = 10s;
  c.catalog_period = 2s;
  c.catalog_retry = 1s;
  c.passport_grace = 5s;
  c.passport_retry = 1s;
  c.news_period = 5s;
  c.news_refresh_min_interval = 1s;
  c.weather_period = 2s;
  c.admission_period = 2s;
  c.admission_period_closed = 1s;
  c.mods_watch_period = 200ms;
  c.mods_request_stall_limit = 20s;
  c.mods_request_backoff = 2s;
  c.signin_browser_wait = 20s;
  c.site_refresh_period = 30s;
  c.site_refresh_retry = 2s;
  c.played_min_interval = 1s;
  c.played_period = 5s;
  return c;
}

// Walks one dot-separated part at a time: "servers.1.id" takes the member servers, its element 1,
// then that element's id. An empty path gives the root itself, a missing part gives nullptr. The
// result points into root, so root has to outlive it.
const core::json::Value* at_path(const core::json::Value& root, std::string_view path) {
  const core::json::Value* here = &root;
  while (here != nullptr && !path.empty()) {
    const std::size_t dot = path.find('.');
    const std::string_view part = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    if (const auto* array = here->get_if<core::json::Array>()) {
      std::size_t index = 0;
      const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), index);
      // The whole part has to be a number within the array: "1x", an empty part, or "2" in an
      // array of two all end the walk with nullptr.
      if (ec != std::errc{} || end != part.data() + part.size() || index >= array->size())
        return nullptr;
      here = &(*array)[index];
    } else {
      here = here->find(part);
    }
  }
  return here;
}

std::string json_text(const core::json::Value* value) {
  // A missing value and a JSON null both read as "null", so a wait for "null" also holds where the
  // path does not exist. Strings keep their quotes, and expected texts must be written compactly.
  return value == nullptr ? "null" : core::json::to_text(*value, core::json::Layout::Compact);
}

// One life of the launcher: its runtime, platform context and coordinator, and whether its run
// has ended.
struct Harness::Run {
  asio::thread_pool workers{4};
  runtime::async::SteadyClock clock;
  std::shared_ptr<const platform::WallClock> wall = platform::system_wall_clock();
  runtime::async::ThreadBlockingPool blocking;
  std::shared_ptr<runtime::Coordinator> coordinator;
  app::ShellValues values;

  std::mutex mutex;
  std::condition_variable ended_cv;
  bool ended = false;

  // Runs on a worker while stop() may be waiting. Once stop() sees the flag it goes on to destroy
  // this Run, and the join in the destructor keeps the condition variable alive until the worker
  // is done with it.
  void mark_ended() {
    {
      std::lock_guard lock(mutex);
      ended = true;
    }
    ended_cv.notify_all();
  }

  // The join has to happen here: the pool is declared first and so destroyed last, and without it
  // tasks could still be running after the clock, the blocking pool and the mutex are gone.
  ~Run() {
    coordinator.reset();
    values = {};
    workers.join();
  }
};

namespace {

asio::awaitable<void> run_to_end(std::shared_ptr<runtime::Coordinator> coordinator,
                                 Harness::Run* run) {
  auto loops = runtime::run_coordinator(std::move(coordinator));
  co_await std::move(loops);
  // Not reached when the loops throw; the failure callback given to spawn in start() then marks
  // the end, so that stop() does not wait out its whole limit.
  run->mark_ended();
}

}  // namespace

Harness::Harness() : config(short_durations()) {
  config.version = "0.1.5";
  config.builtin_servers = "[]\n";
  // start() passes this file to the system services as the hosts file, so the computer's own is
  // not the one used.
  dir.write("system/hosts", "127.0.0.1 localhost\n");
}

Harness::~Harness() {
  stop();
}

const TestCa& Harness::ca() {
  // Made on first use. start() adds its certificate to the HTTP client only if it exists by then,
  // so a peer that needs it must be built before the launcher starts.
  if (!ca_)
    ca_.emplace();
  return *ca_;
}

std::filesystem::path Harness::data_dir() const {
  return dir / "data";
}

void Harness::write(std::string_view relative, std::string_view bytes) const {
  dir.write("data/" + std::string(relative), bytes);
}

std::optional<std::string> Harness::read(std::string_view relative) const {
  // With an error code the check does not throw: whatever cannot be examined counts as absent.
  // Nullopt means no regular file, while an empty file gives an empty string.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(data_dir() / relative, ec))
    return std::nullopt;
  return dir.read("data/" + std::string(relative));
}

bool Harness::exists(std::string_view relative) const {
  return std::filesystem::exists(data_dir() / relative);
}

std::vector<std::string> Harness::list(std::string_view relative) const {
  if (!std::filesystem::is_directory(data_dir() / relative))
    return {};
  return dir.list("data/" + std::string(relative));
}

std::filesystem::path Harness::hosts_file() const {
  return dir / "system/hosts";
}

void Harness::start() {
  // A second start while running changes nothing; restart() is the way to a new life.
  if (run_)
    return;
  std::filesystem::create_directories(data_dir());
  run_ = std::make_unique<Run>();

  // This system's own services, and the scripted ones for what only Windows has.
  auto os = std::make_shared<platform::OsServices>(
      *platform::system_os_services_with_hosts_file(hosts_file()));
  // os is a copy, so these replacements stay within this scenario.
  os->registry = windows.registry;
  os->registry_lists = windows.registry_lists;
  os->steam_library = windows.steam_library;
  os->wlan = windows.wlan;
  os->services = windows.service_control;
  os->event_log = windows.event_log;
  os->elevation = windows.elevation;
  // The wrapper takes over the system's programs and a copy of on_curl; a callback set later
  // counts only from the next start.
  os->programs = std::make_shared<ScenarioPrograms>(os->programs, on_curl);
  os->processes = std::make_shared<ScenarioProcesses>(os->processes, dir.path());

  auto log = platform::open_log_writer(data_dir() / "logs", run_->wall);
  ASSERT_TRUE(log.has_value()) << "the log could not start";
  platform::HttpClientOptions options;
  if (ca_)
    options.extra_ca_pem.push_back(ca_->pem());
  options.connect_to = http_connect_to;
  auto context = std::make_shared<const platform::PlatformContext>(
      std::move(*log), data_dir(), platform::build_http_client(options), std::move(os), steam_dir);

  runtime::async::AsyncEnv env{run_->clock, *run_->wall, run_->blocking};
  // The config is passed on without being moved from, so that restart() can use it again, with
  // whatever the test changed in between.
  run_->coordinator = runtime::Coordinator::create(std::move(context), config, env);
  run_->values = {.c = run_->coordinator,
                  .app = std::make_shared<NoWindow>(),
                  .state = std::make_shared<app::VoiceNativeState>(),
                  .tasks = run_->workers.get_executor()};

  // The raw pointer stays good for the tasks below because ~Run joins the workers before its
  // members go.
  Run* run = run_.get();
  runtime::async::spawn(run_->workers.get_executor(), run_to_end(run_->coordinator, run),
                        "coordinator", runtime::fault_log(*run_->coordinator), [run] {
                          ADD_FAILURE() << "the coordinator's run ended by an exception";
                          run->mark_ended();
                        });
}

void Harness::stop() {
  if (!run_)
    return;
  // Order matters from here: the signal lets the loops finish, the wait sees them end, and only
  // then may the log be drained and the Run destroyed.
  run_->coordinator->cancel.raise();
  {
    // The lock lives in its own block because its mutex belongs to the Run that is destroyed
    // below.
    std::unique_lock lock(run_->mutex);
    EXPECT_TRUE(run_->ended_cv.wait_for(lock, kUnderLoad, [&] { return run_->ended; }))
        << "the loops did not end within " << kUnderLoad.count() << " ms of the cancel signal";
  }
  // log_lines() drains the log only while a Run exists, so after a stop the file must already hold
  // every line.
  run_->coordinator->context().log().wait_idle();
  run_.reset();
}

void Harness::restart() {
  stop();
  start();
}

bool Harness::running() const {
  return run_ != nullptr;
}

runtime::Coordinator& Harness::coordinator() const {
  // Valid only between start() and stop(); a reference kept across restart() points to a
  // coordinator that this harness has let go.
  return *run_->coordinator;
}

const app::ShellValues& Harness::shell_values() const {
  return run_->values;
}

app::CommandAnswer Harness::call(std::string_view name, std::string_view args_json,
                                 std::chrono::milliseconds limit) {
  if (!run_) {
    ADD_FAILURE() << "command " << name << " called while the launcher is not running";
    return app::refused_text("not running");
  }
  auto args = core::json::parse(args_json);
  if (!args) {
    ADD_FAILURE() << "the arguments of " << name << " are no JSON: " << args_json;
    return app::refused_text("bad arguments");
  }
  struct Slot {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<app::CommandAnswer> answer;
  };
  // Shared with the responder, so that an answer arriving after the time limit is still written to
  // live memory and not to a stack frame that has gone.
  auto slot = std::make_shared<Slot>();
  app::invoke_command(app::launcher_commands(), run_->values, name, std::move(*args),
                      app::Responder([slot](app::CommandAnswer answer) {
                        {
                          std::lock_guard lock(slot->mutex);
                          slot->answer = std::move(answer);
                        }
                        slot->cv.notify_all();
                      }));
  std::unique_lock lock(slot->mutex);
  // The predicate also covers an answer that came before the wait began, whose notification nobody
  // heard.
  if (!slot->cv.wait_for(lock, limit, [&] { return slot->answer.has_value(); })) {
    ADD_FAILURE() << "command " << name << " gave no answer within " << limit.count() << " ms";
    return app::refused_text("no answer");
  }
  return *slot->answer;
}

core::json::Value Harness::snapshot() {
  const auto answer = call("get_snapshot");
  auto value = core::json::parse(answer.json);
  // Each bad answer is recorded as a test failure, so a wait that polls snapshots fails the test
  // even if its condition holds later.
  if (!answer.ok || !value) {
    ADD_FAILURE() << "get_snapshot answered " << answer.json;
    return {};
  }
  return std::move(*value);
}

std::string Harness::key(std::string_view path) {
  const auto root = snapshot();
  return json_text(at_path(root, path));
}

bool Harness::poll(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  // Reports nothing on a timeout; callers add the failure with their own details.
  return test::wait_until(condition, limit);
}

bool Harness::wait_until(const std::function<bool(const core::json::Value&)>& condition,
                         std::chrono::milliseconds limit, std::string_view what) {
  // Kept outside the polling so that the failure message can show the last state the condition was
  // tried on.
  core::json::Value last;
  const bool held = poll(
      [&] {
        last = snapshot();
        return condition(last);
      },
      limit);
  if (!held)
    ADD_FAILURE() << "not seen within " << limit.count() << " ms: " << what
                  << "\nlast snapshot: " << json_text(&last);
  return held;
}

bool Harness::wait_for_key(std::string_view path, std::string_view json,
                           std::chrono::milliseconds limit) {
  return wait_until([&](const core::json::Value& s) { return json_text(at_path(s, path)) == json; },
                    limit, std::string(path) + " == " + std::string(json));
}

bool Harness::wait_for_log(std::string_view line, std::chrono::milliseconds limit) {
  // Searches the whole file at each try, so a line written before the wait began counts too. To
  // wait for a repeated line, a test has to count the lines itself.
  const bool seen = poll([&] { return logged(line); }, limit);
  if (!seen) {
    std::string all;
    for (const auto& l : log_lines())
      all += "\n  " + l;
    ADD_FAILURE() << "not logged within " << limit.count() << " ms: " << line
                  << "\nthe log:" << all;
  }
  return seen;
}

bool Harness::wait_for_file(std::string_view relative, bool present,
                            std::chrono::milliseconds limit) {
  // With present false, this succeeds at once for a file that was never there.
  const bool seen = poll([&] { return exists(relative) == present; }, limit);
  if (!seen)
    ADD_FAILURE() << relative << (present ? " did not appear" : " did not go") << " within "
                  << limit.count() << " ms";
  return seen;
}

std::vector<std::string> Harness::log_lines() const {
  // Queued lines reach the file before it is read. If the file cannot be opened, the result is
  // just an empty list.
  if (run_)
    run_->coordinator->context().log().wait_idle();
  std::ifstream in(data_dir() / "logs/launcher.log");
  std::vector<std::string> lines;
  // The time stamp is cut so that tests can compare whole messages; a line shorter than the stamp
  // is kept as it is.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.size() >= kStampLength ? line.substr(kStampLength) : line);
  return lines;
}

bool Harness::logged(std::string_view line) const {
  const auto lines = log_lines();
  return std::ranges::find(lines, line) != lines.end();
}

std::vector<std::string> Harness::log_lines_starting(std::string_view prefix) const {
  std::vector<std::string> out;
  for (auto& line : log_lines())
    if (line.starts_with(prefix))
      out.push_back(std::move(line));
  return out;
}

// Takes the steps in order and stops at the first wait that fails, since later steps build on the
// state of earlier ones. Within a step the action comes first, then keys, log lines, files and
// absent files. Each wait gets the step's full limit, so a step with one key check and two log
// lines can take up to three limits.
void run_steps(Harness& h, const std::vector<Step>& steps) {
  for (const auto& step : steps) {
    SCOPED_TRACE("step: " + step.what);
    if (step.act)
      step.act(h);
    if (!step.keys.empty()) {
      std::string what;
      for (const auto& [path, json] : step.keys)
        what += path + " == " + json + "; ";
      const bool held = h.wait_until(
          [&](const core::json::Value& s) {
            // All keys must match in one and the same snapshot; values that hold only one after
            // another do not pass.
            return std::ranges::all_of(step.keys, [&](const auto& pair) {
              return json_text(at_path(s, pair.first)) == pair.second;
            });
          },
          step.limit, what);
      if (!held)
        return;
    }
    for (const auto& line : step.log_lines)
      if (!h.wait_for_log(line, step.limit))
        return;
    for (const auto& file : step.files)
      if (!h.wait_for_file(file, true, step.limit))
        return;
    for (const auto& file : step.absent_files)
      if (!h.wait_for_file(file, false, step.limit))
        return;
  }
}

}  // namespace kovra::test::scenario
