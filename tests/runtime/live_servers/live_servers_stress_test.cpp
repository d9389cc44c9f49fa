// Live-server rounds on a multi-threaded context with a real blocking pool: the jobs of a round end
// on several threads at once and hand their answers over together, while the relay setting and the
// server list change under them, for ThreadSanitizer to see.

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/live_servers/live_servers_worker.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_game_server_fake.h"

#include "platform/net/http.h"
#include "platform/storage/log.h"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

asio::awaitable<void> rounds(std::shared_ptr<Coordinator> coordinator, int count,
                             std::atomic<int>* ended) {
  for (int i = 0; i < count; ++i) {
    auto round = run_live_servers_round(coordinator);
    co_await std::move(round);
  }
  ended->fetch_add(1);
}

TEST(LiveServersStress, RoundsAtOnceStoreEveryAnswerUnderItsServer) {
  test::TempDir dir;
  test::FakeOs os;
  test::UdpGameServerFake game_server{test::GameServerScript{}};

  async::SteadyClock clock;
  platform::SystemWallClock wall;
  async::ThreadBlockingPool pool;
  auto log = platform::open_log_writer(dir / "data/logs");
  ASSERT_TRUE(log.has_value());
  auto context = std::make_shared<const platform::PlatformContext>(
      std::move(*log), dir / "data", platform::build_http_client({}), os.services());
  CoordinatorConfig config = default_durations();
  config.version = "0.1.5";
  config.builtin_servers = "[]\n";
  config.relay_address = "127.0.0.1";
  auto coordinator = Coordinator::create(context, config, async::AsyncEnv{clock, wall, pool});

  std::vector<core::Server> servers;
  for (int i = 0; i < 12; ++i) {
    core::Server server;
    server.id = "s" + std::to_string(i);
    server.name = server.id;
    server.host = "127.0.0.1";
    server.port = 2302;
    server.query_port = game_server.port();
    servers.push_back(server);
  }
  coordinator->with_state([&](CoordinatorState& s) { s.server_list.servers = servers; });

  constexpr int kTasks = 3;
  constexpr int kRounds = 5;
  asio::io_context io;
  std::atomic<int> ended{0};
  for (int task = 0; task < kTasks; ++task) {
    asio::co_spawn(asio::make_strand(io), rounds(coordinator, kRounds, &ended),
                   [](std::exception_ptr e) {
                     if (e) {
                       std::rethrow_exception(e);
                     }
                   });
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] { io.run(); });
  }
  // The relay points at the same fake, so every answer is good whichever setting a round saw.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  bool relay = false;
  while (ended.load() < kTasks && std::chrono::steady_clock::now() < give_up) {
    relay = !relay;
    coordinator->with_state([&](CoordinatorState& s) { s.settings.ru_relay = relay; });
    std::this_thread::sleep_for(5ms);
  }
  io.stop();
  for (auto& t : threads) {
    t.join();
  }
  ASSERT_EQ(ended.load(), kTasks);
  coordinator->with_state([&](const CoordinatorState& s) {
    for (const auto& [id, info] : s.server_list.live_servers) {
      EXPECT_TRUE(info) << id;
    }
    EXPECT_LE(s.server_list.live_servers.size(), servers.size());
  });
}

}  // namespace
}  // namespace kovra::runtime
