// The launcher killed at random moments while it saves settings and launches the game, and
// started again, a hundred times (forty or more on Windows): every file it keeps reads, and nothing
// it answered as saved is lost. The launcher runs as tests/programs/crash_child.cpp; its commands
// go through the page's command table. The moments come from a seeded generator: KOVRA_CRASH_SEED
// repeats a run.

#include "core/records/settings.h"
#include "core/records/state_files.h"
#include "platform/storage/stored_records.h"
#include "tests/scenarios/game_server_peer.h"
#include "tests/scenarios/steam_folder.h"
#include "tests/support/piped_program.h"
#include "tests/support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;
using WallTime = std::chrono::system_clock::time_point;

// Each round starts the launcher anew. On Windows a process start costs far more (under Wine,
// which runs the Windows tests, the hundred rounds alone took minutes), so fewer rounds there.
// Few rounds answer a launch (readiness has to come before the command, and the kill after its
// answer), so rounds go on, up to kMostRounds, until one has.
#if defined(_WIN32)
constexpr int kRounds = 40;
#else
constexpr int kRounds = 100;
#endif
constexpr int kMostRounds = 100;
constexpr int kCommandsPerRound = 12;
// How long the child watches a launch that shows no game before it gives the launch up (and
// removes its journal). A journal taken over after a restart is dated in whole seconds, so it may
// be given up to a second sooner.
constexpr int kWatchSeconds = 2;
constexpr auto kJournalKeptFor = std::chrono::seconds(kWatchSeconds - 1);

using Child = PipedProgram;

// One command of a round with what it changes in the settings when it is done.
struct Step {
  std::string line;
  bool launch = false;
  std::function<void(core::Settings&)> apply;
  WallTime sent{};
};

Step random_step(std::mt19937& rng, int round, int index) {
  static constexpr std::array<std::string_view, 6> kLanguages = {"ru", "en", "uk",
                                                                 "pl", "cs", "de"};
  const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
  const bool flag = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
  switch (kind) {
    case 0: {
      const std::string id = flag ? "eu-1" : "eu-2";
      return {fmt::format(R"(select_server {{"id":"{}"}})", id), false,
              [id](core::Settings& s) { s.server_id = id; }};
    }
    case 1: {
      const std::string name = fmt::format("Survivor{}x{}", round, index);
      return {fmt::format(R"(set_profile_name {{"name":"{}"}})", name), false,
              [name](core::Settings& s) { s.profile_name = name; }};
    }
    case 2: {
      const auto pick = std::uniform_int_distribution<std::size_t>(0, kLanguages.size())(rng);
      if (pick == kLanguages.size())
        return {R"(set_language {"language":null})", false,
                [](core::Settings& s) { s.language.reset(); }};
      const auto language = static_cast<core::Language>(pick);
      return {fmt::format(R"(set_language {{"language":"{}"}})", kLanguages[pick]), false,
              [language](core::Settings& s) { s.language = language; }};
    }
    case 3:
      return {fmt::format(R"(set_auto_restart_steam {{"on":{}}})", flag), false,
              [flag](core::Settings& s) { s.steam_restart_auto = flag; }};
    case 4:
      return {fmt::format(R"(set_auto_download_mods {{"on":{}}})", flag), false,
              [flag](core::Settings& s) { s.auto_download_mods = flag; }};
    default:
      return {"launch {}", true, {}};
  }
}

struct Answer {
  int index = 0;
  bool ok = false;
  std::string json;
};

std::optional<Answer> parse_answer(const std::string& line) {
  int index = 0;
  char verdict[16] = {};
  int consumed = 0;
  if (std::sscanf(line.c_str(), "answer %d %15s %n", &index, verdict, &consumed) != 2)
    return std::nullopt;
  return Answer{index, std::string(verdict) == "ok",
                line.substr(static_cast<std::size_t>(consumed))};
}

// What the player was told is saved, over every round so far.
struct Saved {
  bool any_settings = false;
  // A first start has no file: the settings it saves build on these.
  core::Settings settings = core::unusable_file_settings();
  std::optional<WallTime> launch_sent;  // the last launch answered as started
};

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)scenario::write_steam_folder(dir);
    servers = fmt::format(
        R"({{"servers":[{{"id":"eu-1","name":"EU 1","host":"127.0.0.1","port":2302,"query_port":{0}}},)"
        R"({{"id":"eu-2","name":"EU 2","host":"127.0.0.1","port":2402,"query_port":{0}}}]}})",
        game_server.query_port());
    dir.write("data/servers.json", servers);
  }

  std::vector<std::string> argv() const {
    return {KOVRA_CRASH_CHILD, (dir / "data").string(), (dir / "steam").string(),
            (dir / "hosts").string(), std::to_string(kWatchSeconds)};
  }

  // What a killed run left: every kept file reads, and holds what was answered as saved or what the
  // command in flight would have saved.
  void check_files(const Saved& saved, const std::optional<Step>& in_flight, WallTime killed,
                   const std::string& where) {
    SCOPED_TRACE(where);
    const auto data = dir / "data";
    EXPECT_EQ(dir.read("data/servers.json"), servers);

    if (std::filesystem::exists(data / "settings.json")) {
      const auto stored = core::settings_from_bytes(dir.read("data/settings.json"));
      ASSERT_TRUE(stored.has_value()) << "settings.json does not read";
      core::Settings after_flight = saved.settings;
      if (in_flight && in_flight->apply)
        in_flight->apply(after_flight);
      EXPECT_TRUE(*stored == saved.settings || *stored == after_flight)
          << "stored: " << core::settings_file_text(*stored)
          << "answered: " << core::settings_file_text(saved.settings);
    } else {
      EXPECT_FALSE(saved.any_settings) << "settings.json lost";
    }

    const auto journal = platform::read_launch_intent(data);
    ASSERT_TRUE(journal.has_value()) << "state/launch.json does not read";
    if (saved.launch_sent && killed < *saved.launch_sent + kJournalKeptFor) {
      ASSERT_TRUE(journal->has_value()) << "the journal of an answered launch is lost";
      const auto sent_unix =
          std::chrono::duration_cast<std::chrono::seconds>(saved.launch_sent->time_since_epoch())
              .count();
      EXPECT_GE(static_cast<std::int64_t>((*journal)->started_unix), sent_unix);
      EXPECT_EQ((*journal)->server_id.substr(0, 3), "eu-");
    }

    if (std::filesystem::exists(data / "state/revisions.json")) {
      EXPECT_TRUE(platform::read_revisions(data).has_value()) << "revisions.json does not read";
    }

    // A file that did not read would have been kept aside under this name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
      EXPECT_EQ(entry.path().filename().string().find(".unreadable-"), std::string::npos)
          << entry.path();
  }

  const scenario::GameServerPeer game_server;
  TempDir dir;
  std::string servers;
};

TEST_F(CrashTest, KilledDuringSavesAndLaunchesLosesNothingAnsweredAsSaved) {
  std::uint32_t seed = std::random_device{}();
  if (const char* fixed = std::getenv("KOVRA_CRASH_SEED"))
    seed = static_cast<std::uint32_t>(std::strtoul(fixed, nullptr, 10));
  std::printf("crash test seed: %u (KOVRA_CRASH_SEED=%u repeats it)\n", seed, seed);
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 rng(seed);

  Saved saved;
  int launches_started = 0;
  int settings_answered = 0;
  int killed_before_ready = 0;
  int round = 0;
  for (; round < kRounds || (launches_started == 0 && round < kMostRounds); ++round) {
    const std::string where = fmt::format("round {} of seed {}", round, seed);
    std::vector<Step> steps;
    for (int i = 0; i < kCommandsPerRound; ++i)
      steps.push_back(random_step(rng, round, i));

    Child child(argv());
    // Now and then the kill comes while the launcher is still starting.
    const bool early = std::uniform_int_distribution<int>(0, 9)(rng) == 0;
    const int wait_for = std::uniform_int_distribution<int>(0, kCommandsPerRound)(rng);
    const auto extra = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 25)(rng));
    std::vector<Answer> answers;
    bool ready = false;
    if (early) {
      (void)child.line(extra);
      ++killed_before_ready;
    } else {
      const auto first = child.line(30s);
      ASSERT_EQ(first, std::optional<std::string>("ready")) << where;
      ready = true;
      for (auto& step : steps) {
        step.sent = std::chrono::system_clock::now();
        child.send(step.line);
      }
      while (static_cast<int>(answers.size()) < wait_for) {
        const auto l = child.line(30s);
        ASSERT_TRUE(l.has_value()) << where << ": no answer";
        const auto a = parse_answer(*l);
        ASSERT_TRUE(a.has_value()) << where << ": " << *l;
        answers.push_back(*a);
      }
      // The kill lands somewhere in the next command, or later.
      while (auto l = child.line(extra))
        if (auto a = parse_answer(*l))
          answers.push_back(*a);
    }
    const WallTime killed = child.kill();
    for (const auto& l : child.rest())
      if (auto a = parse_answer(l))
        answers.push_back(*a);

    for (std::size_t i = 0; i < answers.size(); ++i) {
      ASSERT_EQ(answers[i].index, static_cast<int>(i)) << where;
      const Step& step = steps[i];
      if (step.launch) {
        if (answers[i].ok) {
          saved.launch_sent = step.sent;
          ++launches_started;
        }
        continue;
      }
      // Saving the settings has no reason to fail here.
      ASSERT_TRUE(answers[i].ok) << where << ": " << step.line << " answered " << answers[i].json;
      step.apply(saved.settings);
      saved.any_settings = true;
      ++settings_answered;
    }
    std::optional<Step> in_flight;
    if (ready && answers.size() < steps.size())
      in_flight = steps[answers.size()];
    check_files(saved, in_flight, killed, where);
    if (HasFatalFailure())
      return;
    // What the command in flight did is what the next run starts from.
    if (in_flight && in_flight->apply && std::filesystem::exists(dir / "data/settings.json")) {
      const auto stored = core::settings_from_bytes(dir.read("data/settings.json"));
      if (stored && *stored != saved.settings) {
        saved.settings = *stored;
        saved.any_settings = true;
      }
    }
  }

  // The next start shows what was saved, and leaves no temporary file of a killed run behind.
  Child last(argv());
  ASSERT_EQ(last.line(30s), std::optional<std::string>("ready"));
  last.send("get_snapshot {}");
  const auto shown = last.line(30s);
  ASSERT_TRUE(shown.has_value());
  if (saved.settings.profile_name) {
    EXPECT_NE(shown->find(fmt::format("\"{}\"", *saved.settings.profile_name)), std::string::npos)
        << *shown;
  }
  last.close_input();
  EXPECT_EQ(last.wait_end(), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "data"))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

  std::printf("%d rounds: %d settings saves and %d launches answered, %d kills during start\n",
              round, settings_answered, launches_started, killed_before_ready);
  EXPECT_GT(launches_started, 0) << "no launch was ever answered: the launch path went untested";
  EXPECT_GT(settings_answered, 0);
}

}  // namespace
}  // namespace kovra::test
