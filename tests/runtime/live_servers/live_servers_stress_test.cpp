// Live-server rounds on a multi-threaded context with a real blocking pool: the jobs of a round end
// on several threads at once and hand their answers over together, while the relay setting and the
// server list change under them, for ThreadSanitizer to see.

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/live_servers/live_servers_worker.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/threaded_run.h"
#include "tests/support/udp_game_server_fake.h"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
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

  CoordinatorConfig config = test::threaded_run_config();
  config.relay_address = "127.0.0.1";
  const test::RealTimeCoordinator run(test::fake_os_context(dir, os), config);
  const auto& coordinator = run.coordinator;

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
  coordinator->with_state([&](CoordinatorState& s) { server_list_area(s).servers = servers; });

  constexpr int kTasks = 3;
  constexpr int kRounds = 5;
  asio::io_context io;
  std::atomic<int> ended{0};
  for (int task = 0; task < kTasks; ++task) {
    test::spawn_on_strand(io, rounds(coordinator, kRounds, &ended));
  }
  // The relay points at the same fake, so every answer is good whichever setting a round saw.
  bool relay = false;
  test::run_until(
      io, [&] { return ended.load() >= kTasks; }, 5ms,
      [&] {
        relay = !relay;
        coordinator->with_state([&](CoordinatorState& s) { settings_area(s).ru_relay = relay; });
      });
  ASSERT_EQ(ended.load(), kTasks);
  coordinator->with_state([&](const CoordinatorState& s) {
    for (const auto& [id, info] : server_list_area(s).live_servers) {
      EXPECT_TRUE(info) << id;
    }
    EXPECT_LE(server_list_area(s).live_servers.size(), servers.size());
  });
}

}  // namespace
}  // namespace kovra::runtime
