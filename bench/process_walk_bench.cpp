// One look at the running processes as the launcher's readiness rounds take it every few seconds:
// the list of the system's processes with their names, the names kept from the walk before. The
// first figure times the walk at rest; how often the rounds take one decides what it costs an
// hour. The second times a first walk, which reads every process's name (as later walks do for
// the processes that are young).
//
//   taskset -c 3 build/bench/process_walk_bench --benchmark_repetitions=5

#include "platform/os/os_services.h"
#include "platform/os/process_walk.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

void BM_ProcessWalk(benchmark::State& state) {
  const auto os = kovra::platform::system_os_services();
  // The first walk reads every name, and the next ones again while a process is young; the walks
  // measured find the names kept, as at rest.
  benchmark::DoNotOptimize(os->processes->snapshot());
  std::this_thread::sleep_for(kovra::platform::ProcessWalk::kYoung + std::chrono::seconds(1));
  benchmark::DoNotOptimize(os->processes->snapshot());
  std::size_t listed = 0;
  for (auto _ : state) {
    auto processes = os->processes->snapshot();
    listed = processes ? processes->size() : 0;
    benchmark::DoNotOptimize(processes);
  }
  state.counters["processes"] = static_cast<double>(listed);
}
BENCHMARK(BM_ProcessWalk)->Unit(benchmark::kMicrosecond);

void BM_ProcessWalkReadingEveryName(benchmark::State& state) {
  std::size_t listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto os = kovra::platform::system_os_services_with_hosts_file("/etc/hosts");
    state.ResumeTiming();
    auto processes = os->processes->snapshot();
    listed = processes ? processes->size() : 0;
    benchmark::DoNotOptimize(processes);
  }
  state.counters["processes"] = static_cast<double>(listed);
}
BENCHMARK(BM_ProcessWalkReadingEveryName)->Unit(benchmark::kMicrosecond);

}  // namespace
