// The launcher left running with every loop at a short period against its peers, the data host
// going down and coming back over and over, one game server answering and one silent: at the end
// it still works, and the report tells how its resident memory and open descriptors moved. The
// run lasts KOVRA_SOAK_SECONDS (120 by default). Memory is reported, not judged: the figures
// include the peers, which run in this process too.

#include "runtime/coordinator/coordinator.h"
#include "tests/scenarios/data_host_peer.h"
#include "tests/scenarios/game_server_peer.h"
#include "tests/scenarios/harness.h"
#include "tests/scenarios/steam_folder.h"
#include "tests/support/process_usage.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kovra::test::scenario {
namespace {

using runtime::LoopId;

std::chrono::seconds soak_length() {
  const char* value = std::getenv("KOVRA_SOAK_SECONDS");
  const long seconds = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 120);
}

constexpr std::array<std::pair<LoopId, std::string_view>, runtime::kLoopCount> kLoops = {{
    {LoopId::Readiness, "readiness"},
    {LoopId::LiveServers, "live servers"},
    {LoopId::SteamWatch, "Steam watch"},
    {LoopId::Catalog, "catalog"},
    {LoopId::AutoUpdate, "automatic update"},
    {LoopId::News, "news"},
    {LoopId::Weather, "weather"},
    {LoopId::Admission, "admission"},
    {LoopId::PlayedSignin, "played time"},
}};

TEST(Soak, EveryLoopAtShortPeriodsWithTheDataHostFlapping) {
  const auto length = soak_length();
  const GameServerPeer answering;
  const GameServerPeer silent({.silent = true});
  Harness h;
  DataHostPeer host(h);
  h.steam_dir = write_steam_folder(h.dir);
  host.serve_catalog(
      {.revision = 3,
       .servers = {{.id = "eu-1", .query_port = answering.query_port()},
                   {.id = "eu-2", .port = 2402, .query_port = silent.query_port()}}});
  h.start();
  ASSERT_TRUE(h.wait_for_key("servers.1.id", R"("eu-2")"));
  ASSERT_EQ(h.call("select_server", R"({"id":"eu-1"})").json, "null");

  const auto began = std::chrono::steady_clock::now();
  const auto ends = began + length;
  // The first flaps are the warm-up: caches, connections and thread pools settle.
  const ProcessUsage first = process_usage();
  ProcessUsage settled{};
  std::uint64_t peak = first.resident_bytes;
  int flaps = 0;
  int choices = 0;
  bool down = false;
  while (std::chrono::steady_clock::now() < ends) {
    // Each change of the host comes after the catalog loop has asked it twice more.
    const std::size_t asked = host.requests_for(kCatalogPath);
    ASSERT_TRUE(Harness::poll([&] { return host.requests_for(kCatalogPath) >= asked + 2; }, 30s))
        << "the catalog loop stopped asking";
    down = !down;
    host.set_down(down);
    ++flaps;
    // The player changes servers now and then; every save is answered.
    const std::string id = choices % 2 == 0 ? "eu-2" : "eu-1";
    ++choices;
    ASSERT_EQ(h.call("select_server", fmt::format(R"({{"id":"{}"}})", id)).json, "null");
    const ProcessUsage now = process_usage();
    peak = std::max(peak, now.resident_bytes);
    if (flaps == 4)
      settled = now;
  }
  host.set_down(false);
  // The launcher still works: the catalog comes back and the live state of the answering server
  // is shown.
  const auto catalog_rounds = h.coordinator().rounds(LoopId::Catalog);
  ASSERT_TRUE(Harness::poll(
      [&] { return h.coordinator().rounds(LoopId::Catalog) >= catalog_rounds + 2; }, 30s));
  EXPECT_TRUE(h.wait_for_key("catalog_problem", "null"));
  EXPECT_TRUE(h.wait_for_key("servers.0.id", R"("eu-1")"));
  const ProcessUsage last = process_usage();
  peak = std::max(peak, last.resident_bytes);
  if (flaps < 4)
    settled = first;

  std::string rounds;
  for (const auto& [loop, name] : kLoops)
    rounds += fmt::format("  {}: {}\n", name, h.coordinator().rounds(loop));
  const double seconds = std::chrono::duration<double>(last.taken - began).count();
  std::printf(
      "soak report (%.0f s, %d data host changes, %d server choices)\n"
      "loop rounds:\n%s"
      "resident memory: %s at the start, %s after the warm-up, %s at the end (%s since the "
      "warm-up), %s at the most\n"
      "open descriptors: %d at the start, %d after the warm-up, %d at the end (%s)\n"
      "threads: %d at the start, %d at the end\n"
      "processor: %.2f %% of one core over the run, the peers included\n",
      seconds, flaps, choices, rounds.c_str(),
      mebibytes(static_cast<std::int64_t>(first.resident_bytes)).c_str(),
      mebibytes(static_cast<std::int64_t>(settled.resident_bytes)).c_str(),
      mebibytes(static_cast<std::int64_t>(last.resident_bytes)).c_str(),
      mebibytes(static_cast<std::int64_t>(last.resident_bytes) -
                static_cast<std::int64_t>(settled.resident_bytes))
          .c_str(),
      mebibytes(static_cast<std::int64_t>(peak)).c_str(), first.open_descriptors,
      settled.open_descriptors, last.open_descriptors, descriptor_kinds().c_str(), first.threads,
      last.threads, cpu_share_of_one_core(first, last));

  for (const auto loop : {LoopId::Readiness, LoopId::LiveServers, LoopId::SteamWatch,
                          LoopId::Catalog, LoopId::Weather, LoopId::Admission})
    EXPECT_GT(h.coordinator().rounds(loop), 2u) << "a loop stopped going round";
  // A descriptor kept per request or per query would pile up by the hundred over the run.
  EXPECT_LE(last.open_descriptors, settled.open_descriptors + 32);
}

}  // namespace
}  // namespace kovra::test::scenario
