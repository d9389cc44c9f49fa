// Game-server query round trips against local UDP fakes: one query at a time, and the live-servers
// loop's shape (every server of a 64-server list queried with 4 queries in flight). Reports queries
// per second.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/net/a2s.h"
#include "tests/support/udp_game_server_fake.h"

namespace {

using kovra::platform::query_server_info;
using kovra::test::FakeServerInfo;
using kovra::test::GameServerScript;
using kovra::test::UdpGameServerFake;

// Only the keywords are set here; the other fields keep the defaults of FakeServerInfo.
GameServerScript dayz_server() {
  FakeServerInfo info;
  info.keywords = "battleye,no3rd,etm4.000000,entm6.000000,14:35";
  return GameServerScript{}.with_info(kovra::test::info_payload(info));
}

void BM_ServerInfoRoundTrip(benchmark::State& state) {
  UdpGameServerFake server(dayz_server());
  for (auto _ : state) {
    auto info = query_server_info("127.0.0.1", server.port());
    if (!info) {
      state.SkipWithError(info.error().text.c_str());
      // Leaves the loop before the failed result is used; the benchmark library allows an early
      // exit only after SkipWithError.
      break;
    }
    benchmark::DoNotOptimize(info);
  }
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The query spends much of its time waiting for the reply. Processor time would leave that out and
// make the rate too high, so wall time is used.
BENCHMARK(BM_ServerInfoRoundTrip)->UseRealTime();

void BM_LiveServersSweep(benchmark::State& state) {
  constexpr std::size_t kServers = 64;
  const auto in_flight = static_cast<std::size_t>(state.range(0));
  std::vector<std::unique_ptr<UdpGameServerFake>> servers;
  for (std::size_t i = 0; i < kServers; ++i)
    servers.push_back(std::make_unique<UdpGameServerFake>(dayz_server()));

  // Lives outside the timing loop, so one failed query in any sweep marks the whole run as failed.
  std::atomic<std::size_t> failures{0};
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < in_flight; ++w) {
      workers.emplace_back([&] {
        // The shared counter hands each index to exactly one worker, and a worker that finishes
        // early takes the next one. With 4 workers the first claims are 0 to 3, and each stops on
        // drawing 64 or more, leaving the counter at 68.
        for (std::size_t i = next++; i < kServers; i = next++) {
          if (!query_server_info("127.0.0.1", servers[i]->port()))
            ++failures;
        }
      });
    }
    // The workers hold references to this iteration's counter, so they must end before it goes out
    // of scope. Starting and joining them is part of the measured time.
    for (auto& worker : workers)
      worker.join();
  }
  if (failures > 0)
    state.SkipWithError("some queries failed");
  // One iteration is a sweep of 64 queries, so 10 iterations count as 640.
  state.counters["queries/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kServers, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveServersSweep)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
