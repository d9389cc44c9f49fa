// Two readiness evaluations at once, again and again, on a multi-threaded context with a real
// blocking pool and the steady clock: the state they share (the Workshop details cache, the
// stored server answers, the sign-in debounce under the Steam phase lock) is only ever touched
// under its locks, for ThreadSanitizer to see.

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/readiness/readiness_evaluation.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/steam_install.h"
#include "tests/support/temp_dir.h"
#include "tests/support/threaded_run.h"
#include "tests/support/udp_game_server_fake.h"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

// Runs one evaluation and reports through the two counters. The coordinator and the server come by
// value, so the coroutine keeps its own copies while it is suspended; the counters are plain
// pointers and must outlive it. `ended` rises whatever the outcome, `ready` only for a full
// success, so the test can tell an evaluation that never finished from one that finished badly.
asio::awaitable<void> evaluate_once(std::shared_ptr<Coordinator> coordinator, core::Server server,
                                    std::atomic<int>* ready, std::atomic<int>* ended) {
  core::Readiness record;
  record.server_id = server.id;
  auto evaluation = evaluate_readiness(std::move(coordinator), "Survivor", std::nullopt, server,
                                       std::move(record));
  const ReadinessEvaluation evaluated = co_await std::move(evaluation);
  // A launch plan alone is not enough: the record must also carry both mods that the fake game
  // server lists, 1001 and 1002.
  if (std::holds_alternative<LaunchPlan>(evaluated.outcome) &&
      evaluated.readiness.mods.size() == 2) {
    ready->fetch_add(1);
  }
  ended->fetch_add(1);
}

TEST(ReadinessStress, TwoEvaluationsAtOnceShareTheStateSafely) {
  test::TempDir dir;
  test::FakeOs os;
  os.places->steam_default = dir / "steam";
  test::write_steam_with_game(dir / "steam");
  std::string manifest = "\"AppWorkshop\"\n{\n\t\"WorkshopItemsInstalled\"\n\t{\n";
  // Each installed item gets the manifest "7" plus its id, so 1001 is stored with 71001, the same
  // value the scripted details answer gives as its hcontent_file.
  for (const std::uint32_t id : {1001u, 1002u}) {
    manifest += fmt::format("\t\t\"{}\"\n\t\t{{\n\t\t\t\"manifest\"\t\"7{}\"\n\t\t}}\n", id, id);
    dir.write(fmt::format("steam/steamapps/workshop/content/221100/{}/addons/a.pbo", id), "x");
  }
  dir.write("steam/steamapps/workshop/appworkshop_221100.acf", manifest + "\t}\n}\n");
  // The explicit length 4 keeps the zero bytes; built from the bare literal, the string would end
  // after its first byte.
  os.registry->set(platform::RegistryRoot::CurrentUser, "Software\\Valve\\Steam\\ActiveProcess",
                   "ActiveUser",
                   platform::RegistryValue{platform::kRegDword, std::string("\x07\0\0\0", 4)});
  os.processes->images = std::optional<std::vector<std::string>>(
      std::vector<std::string>{"steam.exe", "explorer.exe"});
  std::atomic<int> details_requests{0};
  // Every program run gets this same answer and is counted, so the final check for one also rules
  // out a run of any other command.
  os.programs->on_run = [&](const platform::Command&) -> std::optional<platform::ToolRun> {
    details_requests.fetch_add(1);
    return platform::ToolRun{0,
                             R"({"response":{"publishedfiledetails":[
          {"publishedfileid":"1001","result":1,"hcontent_file":"71001"},
          {"publishedfileid":"1002","result":1,"hcontent_file":"71002"}]}})"};
  };

  test::GameServerScript script;
  script.rules = test::rules_payload(test::blob_rules(
      test::mod_blob({{1001, test::le_id(1001), "CF"}, {1002, test::le_id(1002), "Trader"}})));
  test::UdpGameServerFake game_server{script};

  const test::RealTimeCoordinator run(test::fake_os_context(dir, os));
  const auto& coordinator = run.coordinator;

  core::Server server;
  server.id = "eu-1";
  server.host = "127.0.0.1";
  server.port = 2302;
  server.query_port = game_server.port();
  coordinator->with_state([&](CoordinatorState& s) {
    server_list_area(s).servers = {server};
    settings_area(s).server_id = server.id;
  });

  // Nothing waits between the pairs, so all 40 evaluations are queued together and more than two
  // may overlap.
  constexpr int kPairs = 20;
  asio::io_context io;
  std::atomic<int> ready{0};
  std::atomic<int> ended{0};
  for (int pair = 0; pair < kPairs; ++pair) {
    for (int twin = 0; twin < 2; ++twin) {
      test::spawn_on_strand(io, evaluate_once(coordinator, server, &ready, &ended));
    }
  }
  test::run_until(io, [&] { return ended.load() >= 2 * kPairs; }, 10ms);
  // With an evaluation still unfinished the counts below would mean nothing, so the test stops
  // here.
  ASSERT_EQ(ended.load(), 2 * kPairs);
  EXPECT_EQ(ready.load(), 2 * kPairs);
  // One request for the unchanged ids, however the evaluations interleave.
  EXPECT_EQ(details_requests.load(), 1);
  // An evaluation that ended without releasing the sign-in lock would show up here.
  EXPECT_FALSE(coordinator->steam_phase_lock.locked());
}

}  // namespace
}  // namespace kovra::runtime
