#include "tests/support/threaded_run.h"

#include "platform/net/http.h"
#include "platform/storage/log.h"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>

#include <atomic>
#include <exception>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace kovra::test {

using namespace std::chrono_literals;

void spawn_on_strand(asio::io_context& io, asio::awaitable<void> task) {
  asio::co_spawn(asio::make_strand(io), std::move(task), [](std::exception_ptr e) {
    if (e) {
      std::rethrow_exception(e);
    }
  });
}

void run_on_threads(asio::io_context& io, int n, const std::function<void()>& meanwhile) {
  std::vector<std::thread> threads;
  std::promise<void> all_done;
  auto done = all_done.get_future();
  std::atomic<int> left{n};
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&] {
      io.run();
      if (left.fetch_sub(1) == 1) {
        all_done.set_value();
      }
    });
  }
  if (meanwhile) {
    meanwhile();
  }
  const bool finished = done.wait_for(60s) == std::future_status::ready;
  if (!finished) {
    io.stop();
  }
  for (auto& t : threads) {
    t.join();
  }
  ASSERT_TRUE(finished) << "the run did not end: a wait was never completed";
}

void run_until(asio::io_context& io, const std::function<bool()>& ended,
               std::chrono::milliseconds pause, const std::function<void()>& meanwhile) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] { io.run(); });
  }
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!ended() && std::chrono::steady_clock::now() < give_up) {
    if (meanwhile) {
      meanwhile();
    }
    std::this_thread::sleep_for(pause);
  }
  io.stop();
  for (auto& t : threads) {
    t.join();
  }
}

runtime::CoordinatorConfig threaded_run_config() {
  runtime::CoordinatorConfig config = runtime::default_durations();
  config.version = "0.1.5";
  config.builtin_servers = "[]\n";
  return config;
}

std::shared_ptr<const platform::PlatformContext> fake_os_context(const TempDir& dir,
                                                                 const FakeOs& os) {
  auto log = platform::open_log_writer(dir / "data/logs");
  if (!log) {
    throw std::runtime_error("cannot open the log: " + log.error().describe());
  }
  return std::make_shared<const platform::PlatformContext>(
      std::move(*log), dir / "data", platform::build_http_client({}), os.services());
}

RealTimeCoordinator::RealTimeCoordinator(std::shared_ptr<const platform::PlatformContext> context,
                                         const runtime::CoordinatorConfig& config,
                                         std::size_t kept_threads, std::size_t most_threads)
    : pool(kept_threads, most_threads),
      coordinator(runtime::Coordinator::create(std::move(context), config,
                                               runtime::async::AsyncEnv{clock, wall, pool})) {}

}  // namespace kovra::test
