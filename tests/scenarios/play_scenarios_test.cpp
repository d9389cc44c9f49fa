// Choosing a server and playing on it: Steam, the game and the server's mods brought into order
// (the mods downloaded by the launcher's download helper, this program started again),
// the game started through the anti-cheat starter, its run watched and the launch journal cleared.

#include "tests/scenarios/game_server_peer.h"
#include "tests/scenarios/harness.h"
#include "tests/scenarios/steam_peer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kovra::test::scenario {
namespace {

const WorkshopMod kPlayMod{.id = 1559212036, .name = "Mod A"};

// Two servers of the built-in list: eu-1 without mods, eu-2 with Mod A.
struct PlayBed {
  PlayBed() {
    h.config.builtin_servers = fmt::format(
        R"([{{"id":"eu-1","name":"EU 1","host":"127.0.0.1","port":2302,"query_port":{}}},)"
        R"({{"id":"eu-2","name":"EU 2","host":"127.0.0.1","port":2302,"query_port":{}}}])",
        plain.query_port(), modded.query_port());
    steam.publish({kPlayMod});
  }

  Harness h;
  SteamPeer steam{h};
  GameServerPeer plain{{.info = server_info("KOVRA Livonia", "enoch", 3)}};
  GameServerPeer modded{{.info = server_info("KOVRA Chernarus", "chernarusplus", 12),
                         .mods = {{.id = kPlayMod.id, .name = kPlayMod.name}}}};
};

TEST(PlayScenario, MissingModsThenReadyThenPlayTheGameSeenAndTheJournalCleared) {
  PlayBed b;
  Harness& h = b.h;
  h.start();
  run_steps(
      h,
      {
          {.what = "the first server is chosen; Steam is not running",
           .keys = {{"settings.server_id", R"("eu-1")"},
                    {"readiness.state", R"("STEAM_NOT_RUNNING")"}}},
          {.what = "Steam starts: the first server, without mods, is ready",
           .act = [&](Harness&) { b.steam.start(); },
           .keys = {{"readiness.state", R"("READY")"},
                    {"readiness.server_id", R"("eu-1")"},
                    {"readiness.client_version", R"("1.26.159040")"}}},
          {.what = "the server with a missing mod is chosen",
           .act =
               [](Harness& hh) {
                 EXPECT_EQ(hh.call("select_server", R"({"id":"eu-2"})").json, "null");
               },
           .keys = {{"settings.server_id", R"("eu-2")"},
                    {"readiness.server_id", R"("eu-2")"},
                    {"readiness.state", R"("MODS_NOT_READY")"},
                    {"readiness.notice", R"({"code":"MODS_MISSING","count":1})"},
                    {"readiness.mods.0.id", R"("1559212036")"},
                    {"readiness.mods.0.state", R"("MISSING")"},
                    {"readiness.server.players", "12"}},
           .log_lines = {"readiness eu-2: ModsNotReady, notice ModsMissing { count: 1 }"},
           .files = {"settings.json"}},
          {.what = "the mods are downloaded through the download helper and Steam: ready",
           .act = [](Harness& hh) { EXPECT_EQ(hh.call("download_mods").json, "null"); },
           .keys = {{"readiness.state", R"("READY")"},
                    {"readiness.mods.0.state", R"("READY")"},
                    {"readiness.mods.0.local", R"("5550001")"},
                    {"mods_job.running", "false"},
                    {"mods_job.problem", "null"}},
           .log_lines = {"asking Steam for 1 mod(s)"}},
          {.what = "play: the game starts and is seen",
           .act = [](Harness& hh) { EXPECT_EQ(hh.call("launch").json, "null"); },
           .keys = {{"game_running", "true"}, {"readiness.state", R"("RUNNING")"}},
           .log_lines = {"play: eu-2", "game started"}},
          {.what = "the launch is settled: the journal is gone",
           .keys = {{"launching", "false"}, {"game_running", "true"}, {"launch_problem", "null"}},
           .absent_files = {"state/launch.json"}},
          {.what = "the game ends: ready again",
           .act = [&](Harness&) { b.steam.end_game(); },
           .keys = {{"game_running", "false"}, {"readiness.state", R"("READY")"}}},
      });
  const auto settings = h.read("settings.json");
  ASSERT_TRUE(settings);
  EXPECT_NE(settings->find(R"("server_id": "eu-2")"), std::string::npos) << *settings;
}

// Plays on eu-1 with the game behaving so: the launcher gets ready, the game starts and goes, the
// journal is cleared and the server is ready again, with `keys` holding as well.
void play_until_the_game_goes(PlayBed& b, SteamPeer::Game game,
                              const std::vector<std::pair<std::string, std::string>>& keys) {
  Harness& h = b.h;
  b.steam.start();
  b.steam.set_game(game);
  h.start();
  std::vector<std::pair<std::string, std::string>> gone = {
      {"launching", "false"}, {"game_running", "false"}, {"readiness.state", R"("READY")"}};
  gone.insert(gone.end(), keys.begin(), keys.end());
  run_steps(h, {
                   {.what = "ready", .keys = {{"readiness.state", R"("READY")"}}},
                   {.what = "play, and the game goes",
                    .act = [](Harness& hh) { EXPECT_EQ(hh.call("launch").json, "null"); },
                    .keys = gone,
                    .log_lines = {"play: eu-1"},
                    .absent_files = {"state/launch.json"}},
               });
}

// A game that ends by itself soon after its start is reported as having exited early.
TEST(PlayScenario, GameExitsEarly) {
  PlayBed b;
  play_until_the_game_goes(b, SteamPeer::Game::ExitsEarly,
                           {{"launch_problem.code", R"("GAME_EXITED_EARLY")"}});
  EXPECT_EQ(b.h.log_lines_starting("launch failed: GameExitedEarly").size(), 1u);
}

// A game that crashes soon after its start, with the system's record of its process naming a
// graphics driver: first taken as an early exit, then, once the crash watch has looked at what
// the run left, reported as a crash with that cause. No dump can be found here, so the watch makes
// both of its looks (about 25 seconds).
TEST(PlayScenario, GameCrashesInTheGraphicsDriver) {
  PlayBed b;
  Harness& h = b.h;
  play_until_the_game_goes(b, SteamPeer::Game::Crashes, {});
  run_steps(h, {
                   {.what = "the crash is found in the system's record",
                    .keys = {{"launch_problem.code", R"("GAME_CRASHED")"},
                             {"launch_problem.cause", R"("GRAPHICS_DRIVER")"},
                             {"game_running", "false"},
                             {"readiness.state", R"("READY")"}},
                    .log_lines = {fmt::format("game crashed: dump none, Windows record {} code "
                                              "0xc0000005, cause Some(GraphicsDriver)",
                                              kCrashModule)}},
               });
  EXPECT_EQ(h.log_lines_starting("game crashed").size(), 1u);
  EXPECT_EQ(h.log_lines_starting("launch failed: GameExitedEarly").size(), 1u);
}

}  // namespace
}  // namespace kovra::test::scenario
