// The launcher closed and opened again on the same data directory: what the player chose stays,
// a damaged settings file costs the settings but is not touched until the player changes one, and
// a launch that was under way when the launcher went is taken up again from its journal.

#include "tests/scenarios/data_host_peer.h"
#include "tests/scenarios/harness.h"
#include "tests/scenarios/scenario_steps.h"
#include "tests/scenarios/system_stand_ins.h"
#include "tests/support/programs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test::scenario {
namespace {

// The snapshot's settings (members in the parsed value's order) when no usable file was found;
// the first listed server is the one shown while none is chosen.
constexpr std::string_view kNoFileSettings =
    R"({"auto_download_mods":true,"auto_update":false,"language":null,"mods_consent":false,)"
    R"("profile_name":null,"ru_relay":false,"server_id":"eu-1","steam_restart_auto":false,)"
    R"("vpn_bypass":false})";

constexpr std::string_view kChosenSettings =
    R"({"auto_download_mods":false,"auto_update":true,"language":"de","mods_consent":false,)"
    R"("profile_name":"Rook","ru_relay":true,"server_id":"eu-2","steam_restart_auto":true,)"
    R"("vpn_bypass":false})";

constexpr std::string_view kChosenFile = R"({
  "profile_name": "Rook",
  "language": "de",
  "server_id": "eu-2",
  "auto_update": true,
  "steam_restart_auto": true,
  "auto_download_mods": false,
  "mods_consent": false,
  "ru_relay": true,
  "vpn_bypass": false
}
)";

TEST(RestartScenario, SettingsChangesSurviveARestart) {
  Harness h;
  h.config.builtin_servers = std::string(kTwoQuietServers);
  h.start();
  run_steps(h, {
                   step("first start: the defaults of a start without a file, no file written", {},
                        {{"settings", std::string(kNoFileSettings)}, {"servers.0.id", "\"eu-1\""}},
                        {}, {}, {"settings.json"}),
                   step("the player changes every setting the screen offers",
                        [](Harness& l) {
                          expect_null_answer(l, "set_profile_name", R"({"name":"  Rook  "})");
                          expect_null_answer(l, "set_language", R"({"language":"de"})");
                          expect_null_answer(l, "set_auto_update", R"({"on":true})");
                          expect_null_answer(l, "set_auto_restart_steam", R"({"on":true})");
                          expect_null_answer(l, "set_auto_download_mods", R"({"on":false})");
                          expect_null_answer(l, "set_ru_relay", R"({"on":true})");
                          expect_null_answer(l, "select_server", R"({"id":"eu-2"})");
                        },
                        {{"settings", std::string(kChosenSettings)}}, {"ru relay: on"},
                        {"settings.json"}),
               });
  EXPECT_EQ(h.read("settings.json"), std::string(kChosenFile));

  // A refused name changes nothing, in the state or in the file.
  const auto refused = h.call("set_profile_name", R"({"name":"Ro\"ok"})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, R"({"code":"BAD_PROFILE_NAME","error":"BAD_CHARACTER"})");

  h.restart();
  run_steps(h, {step("after the restart the same choices are shown", {},
                     {{"settings", std::string(kChosenSettings)}, {"servers.0.id", "\"eu-1\""}})});
  // Reading the file at start never writes it.
  EXPECT_EQ(h.read("settings.json"), std::string(kChosenFile));

  run_steps(h, {step("a choice taken back after the restart is kept too",
                     [](Harness& l) {
                       expect_null_answer(l, "set_profile_name", R"({"name":null})");
                       expect_null_answer(l, "set_language", R"({"language":null})");
                     },
                     {{"settings.profile_name", "null"}, {"settings.language", "null"}})});
  h.restart();
  run_steps(h, {step("the taken-back choices stay taken back", {},
                     {{"settings.profile_name", "null"},
                      {"settings.language", "null"},
                      {"settings.server_id", "\"eu-2\""},
                      {"settings.auto_update", "true"}})});
}

TEST(RestartScenario, DamagedSettingsFileIsLeftAsItIsAndDefaultsShown) {
  const struct {
    std::string_view what;
    std::string_view bytes;
  } cases[] = {
      {"not JSON", "{\"language\": \"de\", "},
      {"a language that is none of the six", R"({"language":"fr","auto_update":true})"},
      {"a switch written as a text", R"({"language":"de","auto_update":"yes"})"},
      {"a key given twice", R"({"server_id":"eu-2","server_id":"eu-2"})"},
      {"bytes that are no text", std::string_view("\xff\xfe\x00\x01", 4)},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.config.builtin_servers = std::string(kTwoQuietServers);
    h.write("settings.json", c.bytes);
    h.start();
    run_steps(h, {step("the defaults of a start without a usable file are shown", {},
                       {{"settings", std::string(kNoFileSettings)},
                        {"servers.0.id", "\"eu-1\""},
                        {"readiness.server_id", "\"eu-1\""}})});
    // The loops have gone round: still the player's file, byte for byte.
    EXPECT_EQ(h.read("settings.json"), std::string(c.bytes));

    h.restart();
    run_steps(h, {step("a restart reads it the same way", {},
                       {{"settings", std::string(kNoFileSettings)}})});
    EXPECT_EQ(h.read("settings.json"), std::string(c.bytes));

    // The player's first change writes the whole record in place of the damaged file.
    expect_null_answer(h, "set_language", R"({"language":"pl"})");
    const auto written = h.read("settings.json");
    ASSERT_TRUE(written.has_value());
    EXPECT_NE(written->find(R"("language": "pl")"), std::string::npos) << *written;
    EXPECT_NE(written->find(R"("mods_consent": false)"), std::string::npos) << *written;
    h.restart();
    run_steps(h, {step("and from then on the file reads", {},
                       {{"settings.language", "\"pl\""}, {"settings.mods_consent", "false"}})});
  }
}

// The game as the process list sees it: a program whose file is named like the game's.
class GameStandIn {
 public:
  // Returns once the process list shows the game: a launch taken over is judged on the
  // launcher's first look at it.
  explicit GameStandIn(const std::filesystem::path& folder)
      : file_(prepare(folder)), program_({file_.string(), "600"}, {}, folder / "game.out") {
    EXPECT_TRUE(program_.wait_for_start(std::chrono::seconds(30))) << "the game stand-in";
  }

 private:
  static std::filesystem::path prepare(const std::filesystem::path& folder) {
    const auto file = folder / "DayZ_x64.exe";
    place_waiting_program(file);
    return file;
  }

  std::filesystem::path file_;
  Program program_;
};

std::string journal(std::string_view server_id, std::int64_t started_unix) {
  return "{\n  \"server_id\": \"" + std::string(server_id) +
         "\",\n  \"started_unix\": " + std::to_string(started_unix) + "\n}\n";
}

TEST(RestartScenario, LaunchUnderWayIsTakenOverAndSettledWhenTheGameComesUp) {
  Harness h;
  h.config.builtin_servers = std::string(kTwoQuietServers);
  h.write("settings.json", R"({"server_id":"eu-1"})");
  // The launcher went right after it marked the launch and started the game.
  h.write("state/launch.json", journal("eu-1", unix_now() - 1));
  const GameStandIn game(h.dir / "game");
  h.start();
  EXPECT_EQ(h.log_lines_starting("watching the launch for eu-1 from ").size(), 1U);
  run_steps(h, {step("the game is seen: the launch is settled and its journal removed", {},
                     {{"game_running", "true"}, {"launch_problem", "null"}}, {"game started"}, {},
                     {"state/launch.json"})});
}

TEST(RestartScenario, LaunchUnderWayWhoseGameNeverComesIsSettledAsUnknown) {
  Harness h;
  h.config.builtin_servers = std::string(kTwoQuietServers);
  h.write("settings.json", R"({"server_id":"eu-1"})");
  h.write("state/launch.json", journal("eu-1", unix_now() - 1));
  h.start();
  EXPECT_EQ(h.log_lines_starting("watching the launch for eu-1 from ").size(), 1U);
  run_steps(h, {step("not seen through: no failure is blamed on a launch it cannot tell about", {},
                     {{"game_running", "false"}, {"launch_problem", "null"}},
                     {"launch outcome unknown: the game was not seen through"}, {},
                     {"state/launch.json"})});
  EXPECT_FALSE(h.logged("game started"));
}

TEST(RestartScenario, JournalTooOldOrUnreadableIsDroppedAtStart) {
  const struct {
    std::string_view what;
    std::string bytes;
    std::string_view line;  // the start's line, or its beginning
  } cases[] = {
      {"an hour old", journal("eu-1", unix_now() - 3600),
       "launch for eu-1 not watched to the end: outcome unknown"},
      {"from the future", journal("eu-1", unix_now() + 3600),
       "launch for eu-1 not watched to the end: outcome unknown"},
      {"not JSON", "{\"server_id\": ", "launch journal unreadable: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.config.builtin_servers = std::string(kTwoQuietServers);
    h.write("state/launch.json", c.bytes);
    h.start();
    EXPECT_EQ(h.log_lines_starting(c.line).size(), 1U);
    EXPECT_FALSE(h.exists("state/launch.json"));
    run_steps(h, {step("nothing is watched", {},
                       {{"readiness.server_id", "\"eu-1\""}, {"launch_problem", "null"}})});
    EXPECT_TRUE(h.log_lines_starting("watching the launch").empty());
  }
}

}  // namespace
}  // namespace kovra::test::scenario
