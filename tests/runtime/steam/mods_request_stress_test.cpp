// Bounded runs with real threads, for ThreadSanitizer: requests for mods started, replaced and
// stopped from coroutines on several threads while the helper children's reader threads deliver
// their lines, the watchers poll them, the pool stops the children and a plain thread publishes.

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/steam/mods_request.h"
#include "tests/runtime/steam/scripted_helper.h"
#include "tests/support/threaded_run.h"

#include "platform/storage/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::HelperMessage;

// Each child reports its items on a thread of its own, says "done" and ends when told to.
class ChattyPrograms final : public platform::Programs {
 public:
  // Destroying a thread that is still joinable would terminate the process, so each writer is
  // joined first. Joining under the mutex cannot deadlock, because the writers only talk to their
  // own script and never take this mutex.
  ~ChattyPrograms() override {
    std::lock_guard lock(mutex_);
    for (auto& writer : writers_) {
      writer.join();
    }
  }
  // This and the next two calls pass straight to the real system; only the piped children are
  // scripted.
  std::expected<void, platform::PlatformError> spawn_detached(
      const platform::Command& c) const override {
    return real().spawn_detached(c);
  }
  std::expected<void, platform::PlatformError> open_with(
      const platform::Command& c, std::chrono::milliseconds wait) const override {
    return real().open_with(c, wait);
  }
  std::expected<platform::ToolRun, platform::PlatformError> run_hidden(
      const platform::Command& c) const override {
    return real().run_hidden(c);
  }
  // One script is shared by the process, input and output handed to the caller and by the writer
  // thread that fills it. The same script is kept in the list, so the test can still look at it
  // after the caller has dropped its child.
  std::expected<platform::PipedChild, platform::PlatformError> start_piped(
      const platform::Command& command,
      std::span<const platform::EnvironmentEntry>) const override {
    auto script = std::make_shared<test::HelperScript>();
    // The first two arguments are skipped and the rest are taken as item ids, so the command must
    // have at least two arguments.
    std::vector<std::string> ids(command.args.begin() + 2, command.args.end());
    {
      std::lock_guard lock(mutex_);
      scripts_.push_back(script);
      // The thread holds its own copies of the script pointer and the ids, so it may go on talking
      // after this call has returned.
      writers_.emplace_back([script, ids] {
        script->say(HelperMessage::Ready{});
        // Five reports for each id: 0, 25, 50, 75 and 100 out of 100. With two ids that makes ten
        // item lines between Ready and Done.
        for (std::uint64_t step = 0; step <= 4; ++step) {
          for (const auto& id : ids) {
            script->say(HelperMessage::Item{id, step * 25, 100, 0x1 | 0x10});
          }
        }
        script->say(HelperMessage::Done{});
      });
    }
    return platform::PipedChild{std::make_unique<test::ScriptedProcess>(script),
                                std::make_unique<test::ScriptedInput>(script),
                                std::make_unique<test::ScriptedOutput>(script)};
  }
  std::expected<std::filesystem::path, platform::PlatformError> this_code_path() const override {
    return std::filesystem::path("/opt/kovra/kovra");
  }

  // Hands out a copy, so the caller can walk the list without the lock while further children are
  // being added.
  [[nodiscard]] std::vector<std::shared_ptr<test::HelperScript>> scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
  }

 private:
  static const platform::Programs& real() { return *platform::system_os_services()->programs; }
  // The overridden calls are const yet must record each child, hence the mutable members; the
  // mutex guards both vectors.
  mutable std::mutex mutex_;
  mutable std::vector<std::shared_ptr<test::HelperScript>> scripts_;
  mutable std::vector<std::thread> writers_;
};

// The ids 11 and 22 with server value "2" are the same pairs as the keys the test asks for, and
// the notice's count of 2 agrees with the two entries.
core::Readiness missing_mods() {
  core::Readiness r;
  r.server_id = "eu-1";
  r.state = core::ReadinessState::ModsNotReady;
  r.notice = core::Problem::ModsMissing{2};
  for (const char* id : {"11", "22"}) {
    core::ModEntry mod;
    mod.id = id;
    mod.state = core::ModState::Missing;
    mod.server = "2";
    r.mods.push_back(mod);
  }
  return r;
}

// The rounds own what they use: a coroutine made from a lambda would outlive its captures.
asio::awaitable<void> ask_round(std::shared_ptr<Coordinator> coordinator, core::ModKeyList keys,
                                std::atomic<int>* left) {
  // The request is entered in the backoff record before Steam is asked. This state access is over
  // before the coroutine first suspends, so it is not held across the wait.
  coordinator->with_state([&](CoordinatorState& s) {
    core::start_mods_request(mods_area(s).mods_backoff, "eu-1", keys);
  });
  auto asking = ask_steam_for_mods(coordinator, "eu-1", keys, false);
  // Asks and stops race, so no particular answer can be expected; what counts is that the ask
  // ends.
  const auto answer = co_await std::move(asking);
  (void)answer;
  left->fetch_sub(1);
}

asio::awaitable<void> stop_round(std::shared_ptr<Coordinator> coordinator, std::atomic<int>* left) {
  co_await stop_mods_request(coordinator);
  left->fetch_sub(1);
}

// Fulfils the promise only once the stop has completed, which lets the test's plain thread wait
// for a coroutine. The promise must outlive it.
asio::awaitable<void> last_stop(std::shared_ptr<Coordinator> coordinator,
                                std::promise<void>* stopped) {
  co_await stop_mods_request(coordinator);
  stopped->set_value();
}

TEST(ModsRequestStress, StartsAndStopsFromManyThreadsLeaveOneConsistentEnd) {
  // The process id keeps test processes that run side by side out of each other's directory.
  const auto root =
      std::filesystem::temp_directory_path() / ("kovra-mods-stress-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "steam");
  auto programs = std::make_shared<ChattyPrograms>();
  {
    // Works on a copy of the system services, so swapping in the scripted programs does not change
    // the original set.
    auto services = std::make_shared<platform::OsServices>(*platform::system_os_services());
    services->programs = programs;
    auto log = platform::open_log_writer(root / "logs");
    ASSERT_TRUE(log);
    auto context = std::make_shared<const platform::PlatformContext>(
        std::move(*log), root / "data", std::unexpected(std::string("no network here")),
        std::move(services), root / "steam");
    auto config = test::threaded_run_config();
    config.builtin_servers =
        R"([{"id": "eu-1", "name": "EU 1", "host": "203.0.113.5", "port": 2302}])";
    // A poll every millisecond makes the watchers meet the writers and the stops often, while the
    // one-hour stall limit lies far beyond the test's own 60-second waits, so stalling does not
    // end a request.
    config.mods_watch_period = 1ms;
    config.mods_request_stall_limit = 1h;
    const test::RealTimeCoordinator run(context, config);
    const auto& coordinator = run.coordinator;
    coordinator->with_state([](CoordinatorState& s) {
      core::Server server;
      server.id = "eu-1";
      server.host = "203.0.113.5";
      server_list_area(s).servers = {server};
      settings_area(s).server_id = "eu-1";
      evaluation_area(s).steam_api_present = true;
      evaluation_area(s).game_install = core::GameInstall{};
      evaluation_area(s).readiness = missing_mods();
    });

    asio::io_context io;
    constexpr int kRounds = 40;
    // 40 asks and 40 stops make 80, and each round takes one off as its last step.
    std::atomic<int> left{2 * kRounds};
    const core::ModKeyList keys = {core::ModKey{"11", "2"}, core::ModKey{"22", "2"}};
    for (int round = 0; round < kRounds; ++round) {
      test::spawn_on_strand(io, ask_round(coordinator, keys, &left));
      test::spawn_on_strand(io, stop_round(coordinator, &left));
    }
    // Keeps the context alive until every round has ended; watchers may still be polling then.
    auto guard = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    // Four threads run the same context, so rounds can truly overlap instead of merely taking
    // turns.
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&] { io.run(); });
    }
    std::atomic<bool> publishing{true};
    std::thread publisher([&] {
      while (publishing.load()) {
        publish_snapshot(*coordinator);
        std::this_thread::yield();
      }
    });
    // The deadline turns a round that never ends into a failed check instead of a test that hangs.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (left.load() > 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(1ms);
    }
    // Must not be an ASSERT: returning here would destroy threads that are still joinable and
    // terminate the process.
    EXPECT_EQ(left.load(), 0) << "every round ended";

    // One last stop ends whatever still runs; afterwards nothing may run any more.
    std::promise<void> stopped;
    // Needs the context still running, so it comes before the guard is released and the context
    // stopped.
    test::spawn_on_strand(io, last_stop(coordinator, &stopped));
    EXPECT_EQ(stopped.get_future().wait_for(60s), std::future_status::ready);
    publishing = false;
    publisher.join();
    coordinator->cancel.raise();
    guard.reset();
    // Handlers still queued are not run after this, which is why the last stop is awaited first.
    // The threads are then joined before the state is checked and before the context they run goes
    // out of scope.
    io.stop();
    for (auto& thread : threads) {
      thread.join();
    }

    coordinator->with_state([](const CoordinatorState& s) {
      EXPECT_FALSE(mods_area(s).mods_request);
      EXPECT_FALSE(mods_area(s).mods_backoff.in_flight);
    });
    // With a single child, nothing would have been started anew after a stop or a replacement.
    EXPECT_GT(programs->scripts().size(), 1u) << "children were started";
    for (const auto& script : programs->scripts()) {
      EXPECT_TRUE(script->input_closed()) << "every child was stopped";
    }
  }
  // The inner scope has closed by now, so the test no longer holds the coordinator and the context
  // whose log and data lie under this directory.
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kovra::runtime
