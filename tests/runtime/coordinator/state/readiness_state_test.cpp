/*
 * Checks the readiness steps that work on the coordinator's state: storing the result of an
 * evaluation, starting and postponing passport fetches, and filing a finished fetch. The state can
 * change while an evaluation runs, so log_readiness() takes the list generation the result was
 * made with, and refuses the result if generation, effective server or accepted passport revision
 * no longer fit. Passport entries are tied to server, address and key, and each fetch has a
 * serial, so late work is not mistaken for current work. The last tests cover plain functions that
 * join mod lists into rows and need no coordinator.
 */
#include "runtime/coordinator/state/readiness_state.h"

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/coordinator/log_filter.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::ReadinessState;
using test::CoordinatorFixture;

const std::string kUrl = "https://cdn.example.net/eu-1/pointer.json";
const std::string kKey = "passport-key";

// Address and key are set together or not at all, so a server made without an address has no
// passport to check.
core::Server readiness_server(std::string id, std::optional<std::string> url = std::nullopt) {
  core::Server s;
  s.id = std::move(id);
  s.name = s.id;
  s.host = "10.0.0.1";
  s.port = 2302;
  if (url) {
    s.passport_url = std::move(url);
    s.passport_key = kKey;
  }
  return s;
}

core::Readiness record(std::string id, ReadinessState state, core::Problem notice) {
  return new_readiness_record(std::move(id), state, std::move(notice));
}

core::Problem ready() {
  return core::Problem{core::Problem::Ready{}};
}

core::Problem missing(std::uint32_t count) {
  return core::Problem{core::Problem::ModsMissing{.count = count}};
}

// Keeps only the readiness lines, so other log messages do not disturb the exact comparison in the
// tests.
std::vector<std::string> readiness_lines(const CoordinatorFixture& f) {
  return test::lines_starting_with(f, {"readiness "});
}

class ReadinessOps : public ::testing::Test {
 protected:
  CoordinatorFixture f;
  void SetUp() override {
    f.create();
    f.state([](CoordinatorState& s) {
      server_list_area(s).servers = {readiness_server("eu-1", kUrl), readiness_server("eu-2")};
    });
  }
  Coordinator& c() { return f.coordinator(); }
  // Taken before a result is handed in; if the list's counter has moved on by then, the result was
  // made for an older list.
  std::uint64_t generation() {
    return f.state(
        [](const CoordinatorState& s) { return server_list_area(s).server_list_generation; });
  }
  std::optional<core::Readiness> stored() {
    return f.state([](const CoordinatorState& s) { return evaluation_area(s).readiness; });
  }
};

TEST_F(ReadinessOps, OnlyACurrentResultIsStored) {
  const auto g = generation();
  // No server is chosen yet, so the first entry, eu-1, is the effective one and a result for eu-2
  // is refused.
  EXPECT_FALSE(log_readiness(c(), g, record("eu-2", ReadinessState::Ready, ready())));
  EXPECT_FALSE(stored());

  // The chosen server is not listed: the first entry is the effective one.
  f.state([](CoordinatorState& s) { settings_area(s).server_id = "gone"; });
  EXPECT_FALSE(log_readiness(c(), g, record("eu-2", ReadinessState::Ready, ready())));
  EXPECT_TRUE(log_readiness(c(), g, record("eu-1", ReadinessState::Ready, ready())));
  EXPECT_EQ(f.last_snapshot().body.readiness, stored());

  // The list changed while the evaluation ran: the cleared readiness stays cleared.
  f.state([](CoordinatorState& s) {
    ++server_list_area(s).server_list_generation;
    evaluation_area(s).readiness.reset();
  });
  EXPECT_FALSE(log_readiness(c(), g, record("eu-1", ReadinessState::Ready, ready())));
  EXPECT_FALSE(stored());

  // An empty list has no effective server, and a result for that case carries an empty id: eu-1 is
  // refused and "" is stored. The generation is g + 1 because it was raised once above.
  f.state([](CoordinatorState& s) { server_list_area(s).servers.clear(); });
  EXPECT_FALSE(log_readiness(c(), g + 1, record("eu-1", ReadinessState::ConfigError, ready())));
  EXPECT_TRUE(log_readiness(c(), g + 1, record("", ReadinessState::ConfigError, ready())));
}

// The result was worked out with passport revision 3. Once 5 is recorded for eu-1 it rests on an
// older passport and is refused; with 3 recorded it is up to date and is stored.
TEST_F(ReadinessOps, PassportAcceptedMeanwhileMakesTheResultOld) {
  auto r = record("eu-1", ReadinessState::Ready, ready());
  r.passport = core::PassportState::Accepted{.revision = 3, .build = "1.27", .outdated = false};
  f.state([](CoordinatorState& s) { server_list_area(s).revisions.passports["eu-1"] = 5; });
  EXPECT_FALSE(log_readiness(c(), generation(), r));
  f.state([](CoordinatorState& s) { server_list_area(s).revisions.passports["eu-1"] = 3; });
  EXPECT_TRUE(log_readiness(c(), generation(), r));
}

// While a launch for the server is pending without an outcome, a Ready result is stored with both
// state and notice turned into Launching, so a finished evaluation does not hide the launch.
TEST_F(ReadinessOps, PendingLaunchShowsAsLaunchingUntilItsOutcomeIsKnown) {
  f.state([](CoordinatorState& s) {
    game_area(s).pending_launch.emplace();
    game_area(s).pending_launch->server_id = "eu-1";
  });
  ASSERT_TRUE(log_readiness(c(), generation(), record("eu-1", ReadinessState::Ready, ready())));
  EXPECT_EQ(stored()->state, ReadinessState::Launching);
  EXPECT_EQ(stored()->notice, core::Problem{core::Problem::Launching{}});

  const core::Problem ended{core::Problem::GameExitedEarly{}};
  // Setting the outcome does not change the stored readiness by itself. The next log_readiness()
  // moves it to launch_problem, removes the pending launch and stores the result as it came.
  f.state([&](CoordinatorState& s) { game_area(s).pending_launch->outcome = ended; });
  ASSERT_TRUE(log_readiness(c(), generation(), record("eu-1", ReadinessState::Ready, ready())));
  EXPECT_EQ(stored()->state, ReadinessState::Ready);
  f.state([&](const CoordinatorState& s) {
    EXPECT_FALSE(game_area(s).pending_launch);
    EXPECT_EQ(game_area(s).launch_problem, ended);
  });
  EXPECT_EQ(readiness_lines(f), (std::vector<std::string>{
                                    "readiness eu-1: Launching, notice Launching",
                                    "readiness eu-1: Ready, notice Ready",
                                }));
}

// What counts is the kind of notice and not its numbers: going from 2 to 3 missing mods writes no
// second line, so the log keeps count 2. The repeated Ready writes none either.
TEST_F(ReadinessOps, LineOnlyWhenServerStateOrKindOfNoticeChanges) {
  const auto g = generation();
  ASSERT_TRUE(log_readiness(c(), g, record("eu-1", ReadinessState::ModsNotReady, missing(2))));
  ASSERT_TRUE(log_readiness(c(), g, record("eu-1", ReadinessState::ModsNotReady, missing(3))));
  ASSERT_TRUE(log_readiness(c(), g, record("eu-1", ReadinessState::Ready, ready())));
  ASSERT_TRUE(log_readiness(c(), g, record("eu-1", ReadinessState::Ready, ready())));
  EXPECT_EQ(readiness_lines(f), (std::vector<std::string>{
                                    "readiness eu-1: ModsNotReady, notice ModsMissing { count: 2 }",
                                    "readiness eu-1: Ready, notice Ready",
                                }));
  EXPECT_EQ(stored()->notice, ready());
}

TEST_F(ReadinessOps, PassportStepKeepsOneFetchPerEntry) {
  const auto eu1 = readiness_server("eu-1", kUrl);
  // The first check makes the entry and hands out a fetch, which then counts as running; the same
  // check repeated below finds it running and gets none.
  auto first = check_server_passport(c(), eu1, kUrl, kKey, 4, true);
  ASSERT_TRUE(first.view.start_fetch);
  ASSERT_TRUE(first.fetch);
  EXPECT_EQ(first.fetch->server, eu1);
  EXPECT_EQ(first.fetch->accepted_revision, 4u);
  EXPECT_TRUE(first.fetch->stored_accepted);
  EXPECT_TRUE(first.view.stale);

  auto second = check_server_passport(c(), eu1, kUrl, kKey, 4, true);
  EXPECT_FALSE(second.view.start_fetch);
  EXPECT_FALSE(second.fetch);

  // The passport address changes while the fetch runs: a new entry, a new fetch at once.
  const std::string moved = "https://cdn.example.net/eu-1/moved.json";
  // The list has to change along with the arguments, because a passport that the listed server
  // does not have gets only the empty view.
  f.state([&](CoordinatorState& s) { server_list_area(s).servers[0].passport_url = moved; });
  auto renewed = check_server_passport(c(), readiness_server("eu-1", moved), moved, kKey, 4, true);
  ASSERT_TRUE(renewed.fetch);
  // The first fetch may still be running for the former address; a serial of its own keeps its
  // answer apart from the one for the new address.
  EXPECT_NE(renewed.fetch->fetch_serial, first.fetch->fetch_serial);
  f.state([&](const CoordinatorState& s) {
    EXPECT_EQ(server_list_area(s).passport_statuses.at("eu-1").passport_url, moved);
  });
}

// eu-3 is not in the list although an address and a key are passed for it. No entry may be made,
// or a server taken off the list would leave its status behind.
TEST_F(ReadinessOps, ServerNoLongerListedWithThePassportGetsTheEmptyView) {
  auto check =
      check_server_passport(c(), readiness_server("eu-3", kUrl), kUrl, kKey, std::nullopt, false);
  EXPECT_TRUE(check.view.stale);
  EXPECT_FALSE(check.view.start_fetch);
  EXPECT_FALSE(check.fetch);
  EXPECT_FALSE(check.view.pending_result);
  f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(server_list_area(s).passport_statuses.empty());
  });
}

TEST_F(ReadinessOps, PostponedCheckComesBackAfterTheRetryPause) {
  const auto eu1 = readiness_server("eu-1", kUrl);
  (void)check_server_passport(c(), eu1, kUrl, kKey, std::nullopt, false);
  // Puts the entry in the state of a finished and current check. Otherwise the running fetch, and
  // not the pause, would be what keeps a new one from starting.
  f.state([](CoordinatorState& s) {
    auto& e = server_list_area(s).passport_statuses.at("eu-1");
    e.fetch_running = false;
    e.stale = false;
  });
  // The key is not the one of this entry, so the call is about another passport and must leave the
  // entry as it is.
  postpone_server_passport_check(c(), "eu-1", kUrl, "another key", 0);
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(server_list_area(s).passport_statuses.at("eu-1").stale);
  });

  // The pause is 30 seconds and ends on the limit itself: no fetch at once, none after 29 seconds,
  // and one when the clock moves the last second.
  postpone_server_passport_check(c(), "eu-1", kUrl, kKey, 0);
  EXPECT_FALSE(check_server_passport(c(), eu1, kUrl, kKey, std::nullopt, false).fetch);
  f.rt.clock.advance(29s);
  EXPECT_FALSE(check_server_passport(c(), eu1, kUrl, kKey, std::nullopt, false).fetch);
  f.rt.clock.advance(1s);
  const auto again = check_server_passport(c(), eu1, kUrl, kKey, std::nullopt, false);
  EXPECT_TRUE(again.fetch);
  EXPECT_TRUE(again.view.stale);
}

// The filing rule that the test passes to note_passport_accepted(). It takes serial 7 for a known
// entry and stores the outcome there; for an unknown server or another serial it returns nothing
// and leaves the entries alone.
std::optional<PassportStatusNote> note_for_serial_7(
    std::map<std::string, PassportStatusEntry>& entries, std::string_view server_id,
    std::uint64_t fetch_serial, PassportFetchOutcome outcome, async::Clock::time_point,
    const CoordinatorConfig&) {
  auto found = entries.find(std::string(server_id));
  if (found == entries.end() || fetch_serial != 7) {
    return std::nullopt;
  }
  found->second.pending_result = std::move(outcome);
  return PassportStatusNote{.message = "fetched from the CDN again", .wake = true};
}

TEST_F(ReadinessOps, FinishedFetchIsFiledLoggedAndWakesReadiness) {
  // The entry must exist for the rule to accept anything, and a wake left from creation is taken
  // next so that pending() speaks only of the calls below.
  f.state([](CoordinatorState& s) {
    server_list_area(s).passport_statuses["eu-1"] = PassportStatusEntry{};
  });
  (void)c().wake.try_consume();

  // Serial 6 is refused by the rule, and without a note there is neither a log line nor a wake.
  note_passport_accepted(c(), "eu-1", 6, PassportFetchOutcome{}, note_for_serial_7);
  EXPECT_FALSE(c().wake.pending());
  EXPECT_FALSE(f.logged("passport eu-1: fetched from the CDN again"));

  PassportFetchOutcome outcome;
  outcome.revision = 9;
  // The accepted serial yields a note: its message is logged behind "passport eu-1: " and its wake
  // flag sets the readiness wake.
  note_passport_accepted(c(), "eu-1", 7, outcome, note_for_serial_7);
  EXPECT_TRUE(c().wake.pending());
  EXPECT_TRUE(f.logged("passport eu-1: fetched from the CDN again"));
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(server_list_area(s).passport_statuses.at("eu-1").pending_result->revision, 9u);
  });
}

TEST(ReadinessRows, ModsTableJoinsInstalledItemsAndWorkshopDetails) {
  platform::InstalledItem one;
  one.id = "1";
  one.name = "One (installed)";
  one.manifest = "m1";
  one.installed = true;
  one.content = "/lib/workshop/content/221100/1";
  const platform::WorkshopDetailsMap details{
      {"1", platform::WorkshopItemDetails{.time_updated = 100, .hcontent_file = "m1"}},
      {"2", platform::WorkshopItemDetails{.time_updated = 100, .hcontent_file = "m2"}}};
  const std::map<std::string, std::string> names{{"1", "One"}, {"2", "Two"}};
  const std::vector<core::ModKey> mods{{"1", "m1"}, {"2", "m2"}, {"3", std::nullopt}};

  // Gives one row per mod in the order of the list. The name comes from the installed item, else
  // from names, else it is the id: "One (installed)", "Two", "3". Mod 2 is known to the workshop
  // but not installed, so it is Missing with no local version.
  const auto rows = join_server_rows(mods, {one}, details, 10'000, 3600, names);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "One (installed)");
  EXPECT_EQ(rows[0].local, "m1");
  EXPECT_EQ(rows[0].state, core::ModState::Ready);
  EXPECT_EQ(rows[1].name, "Two");
  EXPECT_EQ(rows[1].local, std::nullopt);
  EXPECT_EQ(rows[1].server, "m2");
  EXPECT_EQ(rows[1].workshop, "m2");
  EXPECT_EQ(rows[1].state, core::ModState::Missing);
  EXPECT_EQ(rows[2].name, "3");
  EXPECT_EQ(rows[2].workshop, std::nullopt);
  EXPECT_EQ(rows[2].state, core::ModState::Missing);

  // The checkup takes only mod 1, the one that is installed. The folder list keeps all three and
  // marks the two without an installed item with an empty path and true, so their places are not
  // lost.
  EXPECT_EQ(collect_checkup_rows(rows),
            (std::vector<std::pair<std::string, std::string>>{{"1", "One (installed)"}}));
  EXPECT_EQ(collect_mod_folders(mods, {one}),
            (std::vector<ModFolder>{
                {"1", "/lib/workshop/content/221100/1", false}, {"2", "", true}, {"3", "", true}}));
}

// The entry with id 0 is left out; the others keep their id and get no manifest, so nothing
// downstream can take a version from this answer.
TEST(ReadinessRows, ServerAnswersModListWithoutVersions) {
  const std::vector<core::ServerMod> answer{{"11", "A", 1}, {"0", "", 0}, {"12", "B", 2}};
  EXPECT_EQ(collect_filtered_rows(answer),
            (std::vector<core::ModKey>{{"11", std::nullopt}, {"12", std::nullopt}}));
}

}  // namespace
}  // namespace kovra::runtime
