// What an idle launcher costs the player's computer: the coordinator with this build's real
// periods, its peers answering on loopback (the data host with a signed catalog of 2 servers, or
// KOVRA_IDLE_SERVERS up to 64, answered by two game servers; a Steam folder with the game), a
// server chosen and nothing else happening, measured over 60 s (KOVRA_IDLE_SECONDS). Prints the
// processor time as a share of one core, the resident memory and the threads started meanwhile.
// The peers run in this process: the first figure counts their share in, the second takes only the
// threads the launcher started.
// By default no process of this computer is named as Steam, so readiness stops at Steam not running
// (its rounds still read the Steam folder and the process list). With KOVRA_IDLE_STEAM=1 Steam
// runs (for ten minutes) with the game installed, the game servers name KOVRA_IDLE_MODS Workshop
// mods (0) and Steam's Workshop holds them among KOVRA_IDLE_ITEMS installed items (as many as the
// mods), so that every readiness round goes through the Workshop as well. Then the launcher is
// started again a few times on the data folder it left, each start timed up to its first snapshot.
// Run by hand, pinned to one core; it asserts nothing.
//
//   taskset -c 3 build/bench/idle_cost
//   KOVRA_IDLE_SERVERS=64 taskset -c 3 build/bench/idle_cost
//   KOVRA_IDLE_STEAM=1 KOVRA_IDLE_MODS=255 KOVRA_IDLE_ITEMS=4096 taskset -c 3 build/bench/idle_cost

#include "runtime/coordinator/coordinator.h"
#include "tests/scenarios/data_host_peer.h"
#include "tests/scenarios/game_server_peer.h"
#include "tests/scenarios/harness.h"
#include "tests/scenarios/steam_folder.h"
#include "tests/scenarios/steam_peer.h"
#include "tests/support/process_usage.h"

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kovra;
using namespace std::chrono_literals;

// Thread starts, counted as they happen: a short-lived thread is gone before any listing of
// /proc/self/task could see it. A thread is the launcher's when a thread of the launcher started
// it; the main thread becomes one when it starts the launcher (the peers run by then).
std::atomic<long> threads_started{0};
std::atomic<long> launcher_threads_started{0};
thread_local bool launcher_thread = false;

struct ThreadStart {
  void* (*routine)(void*);
  void* argument;
  bool launcher;
};

void* started_thread(void* start) {
  const ThreadStart taken = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  launcher_thread = taken.launcher;
  return taken.routine(taken.argument);
}

// A positive number from the environment, else `fallback`; at most `most`.
long setting(const char* name, long fallback, long most) {
  const char* value = std::getenv(name);
  const long given = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
  return std::min(given > 0 ? given : fallback, most);
}

// The catalog's servers, answered in turn by the two game servers.
std::vector<test::scenario::CatalogServer> catalog_servers(long count, std::uint16_t first_query,
                                                           std::uint16_t second_query) {
  std::vector<test::scenario::CatalogServer> servers;
  for (long i = 0; i < count; ++i) {
    servers.push_back({.id = "eu-" + std::to_string(i + 1),
                       .port = static_cast<std::uint16_t>(2302 + 100 * i),
                       .query_port = i % 2 == 0 ? first_query : second_query});
  }
  return servers;
}

double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The threads of this process by id, each with the processor time it has run so far (the first
// value of its schedstat, in nanoseconds).
std::map<long, std::uint64_t> thread_run_times() {
  std::map<long, std::uint64_t> out;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::ifstream in(it->path() / "schedstat");
    std::uint64_t ns = 0;
    if (in >> ns)
      out[std::stol(it->path().filename().string())] = ns;
  }
  return out;
}

// What the threads that the launcher started (those not in `before`) ran between two readings, and
// whether they were the same threads at both (a thread that ended takes its time with it).
struct LauncherThreads {
  double cpu_ms = 0;
  std::size_t count = 0;
  bool same_threads = true;
};

LauncherThreads launcher_threads(const std::set<long>& before,
                                 const std::map<long, std::uint64_t>& from,
                                 const std::map<long, std::uint64_t>& to) {
  LauncherThreads out;
  for (const auto& [id, ns] : to) {
    if (before.contains(id))
      continue;
    ++out.count;
    const auto start = from.find(id);
    if (start == from.end()) {
      out.same_threads = false;
      continue;
    }
    out.cpu_ms += static_cast<double>(ns - start->second) / 1e6;
  }
  for (const auto& [id, ns] : from)
    if (!before.contains(id) && !to.contains(id))
      out.same_threads = false;
  return out;
}

// Starts the launcher again on the data folder it left, `times` times, each up to its first
// snapshot (which the start publishes on this thread before any loop runs).
struct Starts {
  std::vector<double> wall_ms;
  std::vector<double> cpu_ms;  // this thread's processor time: what other threads take is left out
};

Starts timed_starts(test::scenario::Harness& h, int times) {
  Starts starts;
  for (int i = 0; i < times; ++i) {
    h.stop();
    const auto from = std::chrono::steady_clock::now();
    const double cpu_from = thread_cpu_ms();
    h.start();
    starts.cpu_ms.push_back(thread_cpu_ms() - cpu_from);
    starts.wall_ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count());
  }
  std::ranges::sort(starts.wall_ms);
  std::ranges::sort(starts.cpu_ms);
  return starts;
}

void print_figure(const char* what, const std::vector<double>& sorted) {
  std::printf("%s: median %.2f ms (%.2f to %.2f)\n", what, sorted[sorted.size() / 2],
              sorted.front(), sorted.back());
}

// This build's durations, with the addresses and keys the peers put into the configuration.
runtime::CoordinatorConfig real_periods(const runtime::CoordinatorConfig& peers) {
  runtime::CoordinatorConfig c = runtime::default_durations();
  c.version = peers.version;
  c.builtin_servers = peers.builtin_servers;
  c.document_keys = peers.document_keys;
  c.catalog_url = peers.catalog_url;
  c.data_base_url = peers.data_base_url;
  c.site_url = peers.site_url;
  c.relay_address = peers.relay_address;
  c.steam_web_api_url = peers.steam_web_api_url;
  c.cover_origins_admitted = peers.cover_origins_admitted;
  c.min_catalog_revision = peers.min_catalog_revision;
  c.updater = peers.updater;
  return c;
}

}  // namespace

// Every thread of this program (the C++ library's, Asio's, libcurl's) starts through here.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  const bool launcher = launcher_thread;
  auto* start = new ThreadStart{routine, argument, launcher};
  const int result = create(thread, attributes, started_thread, start);
  if (result != 0) {
    delete start;
    return result;
  }
  threads_started.fetch_add(1);
  if (launcher)
    launcher_threads_started.fetch_add(1);
  return result;
}

int main() {
  const auto length = std::chrono::seconds(setting("KOVRA_IDLE_SECONDS", 60, 86400));
  const long server_count = setting("KOVRA_IDLE_SERVERS", 2, 64);
  const bool steam_runs = setting("KOVRA_IDLE_STEAM", 0, 1) == 1;
  const long mod_count = steam_runs ? setting("KOVRA_IDLE_MODS", 0, 4096) : 0;
  const long item_count = std::max(mod_count, setting("KOVRA_IDLE_ITEMS", mod_count, 65536));
  // The installed items, the server's mods first.
  std::vector<test::scenario::WorkshopMod> items;
  for (long i = 0; i < item_count; ++i)
    items.push_back(
        {.id = 1559212036ULL + static_cast<std::uint64_t>(i), .name = "Mod " + std::to_string(i)});
  std::vector<test::scenario::GameServerMod> mods;
  for (long i = 0; i < mod_count; ++i)
    mods.push_back({.id = items[static_cast<std::size_t>(i)].id,
                    .name = items[static_cast<std::size_t>(i)].name});
  const test::scenario::GameServerPeer eu1{{.mods = mods}};
  const test::scenario::GameServerPeer eu2{{.mods = mods}};
  test::scenario::Harness h;
  test::scenario::DataHostPeer host(h);
  host.serve_catalog(
      {.revision = 1,
       .servers = catalog_servers(server_count, eu1.query_port(), eu2.query_port())});
  std::optional<test::scenario::SteamPeer> steam;
  if (steam_runs) {
    steam.emplace(h);
    steam->publish(items);
    steam->install(items);
    steam->start();
  } else {
    h.steam_dir = test::scenario::write_steam_folder(h.dir);
  }
  h.config = real_periods(h.config);

  const auto before_start = test::process_usage();
  // The threads that run before the launcher starts are this program's and its peers'.
  std::set<long> peer_threads;
  for (const auto& [id, ns] : thread_run_times())
    peer_threads.insert(id);
  launcher_thread = true;
  h.start();
  const std::string last_id = "servers." + std::to_string(server_count - 1) + ".id";
  if (!h.wait_for_key(last_id, "\"eu-" + std::to_string(server_count) + "\"", 30s) ||
      h.call("select_server", R"({"id":"eu-1"})").json != "null") {
    std::fputs("the launcher did not come up against its peers\n", stderr);
    return 1;
  }
  // The first rounds of every loop (the catalog, the first queries, the first readiness pass) are
  // the start's cost, not the idle one.
  std::this_thread::sleep_for(5s);
  const std::size_t requests_before = host.https().requests().size();
  const auto from = test::process_usage();
  const auto threads_from = thread_run_times();
  const long started_from = threads_started.load();
  const long launcher_started_from = launcher_threads_started.load();
  std::this_thread::sleep_for(length);
  const long started = threads_started.load() - started_from;
  const long launcher_started = launcher_threads_started.load() - launcher_started_from;
  const auto threads_to = thread_run_times();
  const auto to = test::process_usage();
  const LauncherThreads launcher = launcher_threads(peer_threads, threads_from, threads_to);
  std::map<std::string, int> requested;
  const auto requests = host.https().requests();
  for (std::size_t i = requests_before; i < requests.size(); ++i)
    ++requested[requests[i].path];

  std::printf("idle for %lld s with the real periods, %ld servers, the peers answering\n",
              static_cast<long long>(length.count()), server_count);
  if (steam_runs)
    std::printf("Steam running; the servers name %ld Workshop mods, Steam holds %ld items\n",
                mod_count, item_count);
  std::printf("processor: %.3f %% of one core\n", test::cpu_share_of_one_core(from, to));
  const double wall_ms = std::chrono::duration<double, std::milli>(to.taken - from.taken).count();
  std::printf(
      "processor of the launcher's own %zu threads (the peers' left out): %.3f %% of one "
      "core%s\n",
      launcher.count, 100.0 * launcher.cpu_ms / wall_ms,
      launcher.same_threads ? "" : " (threads came or went: not comparable)");
  std::printf("resident memory: %s (%s before the launcher started), at the end %s\n",
              test::mebibytes(static_cast<std::int64_t>(from.resident_bytes)).c_str(),
              test::mebibytes(static_cast<std::int64_t>(before_start.resident_bytes)).c_str(),
              test::mebibytes(static_cast<std::int64_t>(to.resident_bytes)).c_str());
  std::printf("threads: %d (%d when the rest began), open descriptors: %d\n", to.threads,
              from.threads, to.open_descriptors);
  const double minutes = wall_ms / 60000.0;
  std::printf(
      "threads started during the rest: %ld by the launcher (%.2f a minute), %ld in all (%.2f a "
      "minute)\n",
      launcher_started, static_cast<double>(launcher_started) / minutes, started,
      static_cast<double>(started) / minutes);
  std::printf("readiness state: %s\n", h.key("readiness.state").c_str());
  if (steam_runs)
    std::printf(
        "first mod: %s, last mod: %s\n", h.key("readiness.mods.0.state").c_str(),
        h.key("readiness.mods." + std::to_string(std::max(mod_count - 1, 0L)) + ".state").c_str());
  for (const auto& [path, count] : requested)
    std::printf("data host asked for %s: %d times\n", path.c_str(), count);

  const Starts starts = timed_starts(h, 5);
  print_figure("start to the first snapshot on that data folder, processor", starts.cpu_ms);
  print_figure("start to the first snapshot on that data folder, wall", starts.wall_ms);
  return 0;
}
