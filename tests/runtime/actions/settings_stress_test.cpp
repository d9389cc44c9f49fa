// Bounded runs with real threads, for ThreadSanitizer: many setting and server-choice commands at
// once, each on a strand of its own over a multi-threaded context and a real blocking pool, against
// a coordinator on a temporary data directory. Every change must end in the state and in the file.

#include "core/records/settings.h"
#include "platform/system/clock.h"
#include "platform/system/context.h"
#include "runtime/actions/server_choice.h"
#include "runtime/actions/settings_commands.h"
#include "runtime/actions/steam_commands.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/coordinator.h"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

// Two random numbers in the name keep runs at the same time apart, so none reads the settings file
// of another.
std::filesystem::path fresh_dir() {
  std::random_device seed;
  auto dir = std::filesystem::temp_directory_path() /
             ("kovra-actions-stress-" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Opening at the end makes tellg return the size, after which the file is read from the start in
// one go. A file that cannot be opened gives an empty string, which then fails the comparison with
// the settings text.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    return {};
  }
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

TEST(ActionsStress, SettersAndServerChoicesAtOnceKeepEveryChange) {
  const auto dir = fresh_dir();
  {
    // Whatever uses the directory lives in this inner block, so these locals are gone before the
    // directory is removed.
    auto ctx = platform::init_logs_and_http(dir);
    ASSERT_TRUE(ctx.has_value());
    // The clocks and the pool are declared before the coordinator that is given them, so they are
    // destroyed after it.
    async::SteadyClock clock;
    platform::SystemWallClock wall;
    async::ThreadBlockingPool pool(16);
    CoordinatorConfig config = default_durations();
    config.version = "0.1.5";
    config.builtin_servers = "[]\n";
    auto coordinator = Coordinator::create(*ctx, config, async::AsyncEnv{clock, wall, pool});
    // Both servers are listed before any command runs, since select_server refuses an unknown id
    // and that would count as a failure.
    coordinator->with_state([](CoordinatorState& state) {
      for (const char* id : {"eu-1", "eu-2"}) {
        core::Server server;
        server.id = id;
        server.name = id;
        server.host = "203.0.113.5";
        server.port = 2302;
        state.servers.push_back(server);
      }
    });

    asio::io_context io;
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    constexpr int kRounds = 20;
    // The coroutine reaches its captures through this lambda object, so count has to stay alive
    // until the threads are joined.
    auto count = [&](asio::awaitable<ActionResult> body) -> asio::awaitable<void> {
      const ActionResult result = co_await std::move(body);
      if (!result) {
        failed.fetch_add(1);
      }
      answered.fetch_add(1);
    };
    // A strand for each command keeps its own steps in order while different commands run in
    // parallel.
    const auto spawn = [&](asio::awaitable<ActionResult> body) {
      asio::co_spawn(asio::make_strand(io), count(std::move(body)), asio::detached);
    };
    // The work is queued before the threads start, because run_for returns at once when the
    // context has nothing to do. Only the update flag and the server vary between rounds; the
    // other settings repeat one value, so their final value is known whatever the order.
    for (int i = 0; i < kRounds; ++i) {
      spawn(set_auto_update(coordinator, i % 2 == 0));
      spawn(set_language(coordinator, core::Language::Pl));
      spawn(select_server(coordinator, i % 2 == 0 ? "eu-1" : "eu-2"));
      spawn(set_ru_relay(coordinator, true));
      spawn(set_profile_name(coordinator, "  Ivan "));
      spawn(decline_steam_restart(coordinator));
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      // The time limit turns a hang into a failed count instead of a test that never ends.
      threads.emplace_back([&] { io.run_for(60s); });
    }
    for (auto& t : threads) {
      t.join();
    }

    // With 20 rounds of 6 commands, 120 answers are due.
    EXPECT_EQ(answered.load(), kRounds * 6);
    EXPECT_EQ(failed.load(), 0);
    const core::Settings settings =
        coordinator->with_state([](const CoordinatorState& state) { return state.settings; });
    EXPECT_EQ(settings.language, core::Language::Pl);
    EXPECT_TRUE(settings.ru_relay);
    EXPECT_EQ(settings.profile_name, "Ivan");
    // Which choice came last is not fixed, so either server is right, but the file below must
    // agree with the state.
    EXPECT_TRUE(settings.server_id == "eu-1" || settings.server_id == "eu-2");
    EXPECT_EQ(read_file(dir / "settings.json"), core::settings_file_text(settings));
  }
  // With an error code the removal does not throw, so a failed clean-up does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace kovra::runtime
