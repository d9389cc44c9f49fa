// What an idle launcher costs the player's computer: the coordinator with this build's real
// periods, its peers answering on loopback (the data host with a signed catalog, two game
// servers, a Steam folder with the game), a server chosen and nothing else happening, measured over
// 60 s (KOVRA_IDLE_SECONDS). Prints the processor time as a share of one core and the resident
// memory. The peers run in this process, so their share is counted in too. No process of this
// computer is named as Steam, so readiness stops at Steam not running (its rounds still read the
// Steam folder and the process list). Run by hand; it asserts nothing.
//
//   build/bench/idle_cost

#include "runtime/coordinator/coordinator.h"
#include "tests/scenarios/data_host_peer.h"
#include "tests/scenarios/game_server_peer.h"
#include "tests/scenarios/harness.h"
#include "tests/scenarios/steam_folder.h"
#include "tests/support/process_usage.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace kovra;
using namespace std::chrono_literals;

std::chrono::seconds idle_length() {
  const char* value = std::getenv("KOVRA_IDLE_SECONDS");
  const long seconds = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 60);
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

int main() {
  const auto length = idle_length();
  const test::scenario::GameServerPeer eu1;
  const test::scenario::GameServerPeer eu2;
  test::scenario::Harness h;
  test::scenario::DataHostPeer host(h);
  host.serve_catalog({.revision = 1,
                      .servers = {{.id = "eu-1", .query_port = eu1.query_port()},
                                  {.id = "eu-2", .port = 2402, .query_port = eu2.query_port()}}});
  h.steam_dir = test::scenario::write_steam_folder(h.dir);
  h.config = real_periods(h.config);

  const auto before_start = test::process_usage();
  h.start();
  if (!h.wait_for_key("servers.1.id", R"("eu-2")", 30s) ||
      h.call("select_server", R"({"id":"eu-1"})").json != "null") {
    std::fputs("the launcher did not come up against its peers\n", stderr);
    return 1;
  }
  // The first rounds of every loop (the catalog, the first queries, the first readiness pass) are
  // the start's cost, not the idle one.
  std::this_thread::sleep_for(5s);
  const auto from = test::process_usage();
  std::this_thread::sleep_for(length);
  const auto to = test::process_usage();

  std::printf("idle for %lld s with the real periods, the peers answering\n",
              static_cast<long long>(length.count()));
  std::printf("processor: %.3f %% of one core\n", test::cpu_share_of_one_core(from, to));
  std::printf("resident memory: %s (%s before the launcher started), at the end %s\n",
              test::mebibytes(static_cast<std::int64_t>(from.resident_bytes)).c_str(),
              test::mebibytes(static_cast<std::int64_t>(before_start.resident_bytes)).c_str(),
              test::mebibytes(static_cast<std::int64_t>(to.resident_bytes)).c_str());
  std::printf("threads: %d, open descriptors: %d\n", to.threads, to.open_descriptors);
  std::printf("readiness state: %s\n", h.key("readiness.state").c_str());
  return 0;
}
