/*
 * Runs whole readiness evaluations against a scripted server, a Steam folder on disk and a fake
 * Workshop, and checks the outcome, the record handed back and the facts left in the coordinator's
 * state. An evaluation sends its probes as numbered jobs to a held pool, so a test can fail, delay
 * or cancel a single one by number. The world is usually arranged before create, and what changes
 * the listed server afterwards needs list_server. Several tests evaluate repeatedly on one
 * fixture, because stored answers, cached details and the time of silence carry over from one
 * evaluation to the next.
 */
#include "runtime/readiness/readiness_evaluation.h"

#include "core/records/settings.h"
#include "core/snapshot/problem_json.h"
#include "core/snapshot/readiness_json.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "tests/runtime/readiness/readiness_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using core::Problem;
using core::ReadinessState;
using test::Fate;
using test::ReadinessFixture;
namespace fs = std::filesystem;

// Two installed mods that the server lists, the Workshop offering what is installed: nothing
// blocks.
class Evaluation : public ::testing::Test {
 protected:
  // Leaves the coordinator uncreated, so that a test can still change the server, the mods or the
  // files first. The manifests 71 and 72 are the same on disk and in the Workshop, which is what
  // makes both mods current.
  void SetUp() override {
    fx.serve(ReadinessFixture::script({{1001, "CF"}, {1002, "Trader"}}));
    fx.install({{1001, "CF", "71"}, {1002, "Trader", "72"}});
    fx.workshop_offers({{1001, "71"}, {1002, "72"}});
  }
  // The result is compared as text with what the evaluation returns, so the separators have to be
  // in the platform's own form.
  std::string mod_folder(std::string_view id) const {
    return (fx.f.dir / "steam/steamapps/workshop/content/221100" / id).make_preferred().string();
  }

  // Holds the server, the files and the coordinator together. Tests that loop over cases build one
  // of their own for each case, to start without stored answers.
  ReadinessFixture fx;
};

TEST_F(Evaluation, EverythingInPlaceGivesTheLaunchPlan) {
  // The password has to be on the server before create, since it must reach the launch arguments.
  fx.server.password = "secret";
  fx.create();
  const auto e = fx.evaluate({}, std::nullopt, "Survivor");
  ASSERT_TRUE(ReadinessFixture::ready(e))
      << core::log_form(ReadinessFixture::blocked_of(e).problem);
  // One job for each of the ten probes that the table of failing probes goes through. Other tests
  // compare their counts with this one to show that a probe was left out.
  EXPECT_EQ(e.jobs, 10u);

  const auto& plan = std::get<LaunchPlan>(e.outcome);
  EXPECT_EQ(plan.game.game_dir,
            (fx.f.dir / "steam/steamapps/common/DayZ").make_preferred().string());
  // The server lists its mods last first; the plan keeps the order of the server's list.
  const std::vector<LaunchMod> mods = {{"1002", mod_folder("1002"), false},
                                       {"1001", mod_folder("1001"), false}};
  EXPECT_EQ(plan.mods, mods);
  // The order counts too: address and port first, then the password, then the player's name.
  EXPECT_EQ(plan.arguments, (std::vector<std::string>{"-connect=127.0.0.1", "-port=2302",
                                                      "-password=secret", "-name=Survivor"}));

  const auto& record = e.record;
  ASSERT_TRUE(record.server);
  EXPECT_EQ(record.server->name, "KOVRA Chernarus");
  ASSERT_EQ(record.mods.size(), 2u);
  EXPECT_EQ(record.mods[0],
            (core::ModEntry{"1002", "Trader", core::ModState::Ready, "72", std::nullopt, "72"}));
  EXPECT_EQ(record.client_version, std::string(test::kGameVersion));
  EXPECT_FALSE(record.version_unchecked);
  EXPECT_FALSE(record.steam_login_unchecked);
  EXPECT_FALSE(record.mods_incomplete);
  EXPECT_EQ(record.passport, core::PassportState{core::PassportState::None{}});
  // State and notice are the caller's to set.
  EXPECT_EQ(record.state, ReadinessState::Booting);

  // Beyond the record, the evaluation leaves its findings in the shared state for others. The
  // answer is filed under server id, address and query port together, and the same answer becomes
  // the server's live entry.
  fx.f.state([&](const CoordinatorState& s) {
    ASSERT_TRUE(evaluation_area(s).game_install);
    EXPECT_EQ(evaluation_area(s).game_install->game_dir, plan.game.game_dir);
    EXPECT_TRUE(evaluation_area(s).steam_api_present);
    EXPECT_TRUE(steam_area(s).steam_running);
    EXPECT_EQ(evaluation_area(s).server_answers.count(
                  ServerAnswerKey{"eu-1", "127.0.0.1", fx.server.query_port}),
              1u);
    ASSERT_TRUE(server_list_area(s).live_servers.contains("eu-1"));
    EXPECT_EQ(server_list_area(s).live_servers.at("eu-1"), record.server);
  });
}

TEST_F(Evaluation, ModNotInstalledGoesToTheGameWithAnEmptyFolder) {
  // Replaces the two mods of SetUp, so 1002 is listed by the server but not installed.
  fx.install({{1001, "CF", "71"}});
  fx.create();
  const auto e = fx.evaluate();
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::ModsMissing{1}});
  // Called directly, because a blocked evaluation carries no plan to look into. The missing mod
  // keeps its place in the list, with an empty folder and its flag set, instead of being dropped.
  EXPECT_EQ(collect_launch_mods({{"1002", "72"}, {"1001", "71"}},
                                {platform::InstalledItem{.id = "1001",
                                                         .content = mod_folder("1001"),
                                                         .manifest = "71",
                                                         .latest_manifest = std::nullopt,
                                                         .name = std::nullopt,
                                                         .installed = true,
                                                         .downloading = false}}),
            (std::vector<LaunchMod>{{"1002", "", true}, {"1001", mod_folder("1001"), false}}));
}

// The launcher below the catalog's minimum stops at once, unless the game runs or a launch is
// under way: then the gate says that first. Later fields keep the caller's values.
TEST_F(Evaluation, LauncherBelowMinimumStopsUnlessTheGameRunsOrALaunchIsPending) {
  struct Case {
    bool game_running;
    bool launch_pending;
    ReadinessBlocked want;
    // Zero jobs prove that the evaluation stopped before its first probe; nine mean that it went
    // on to gather facts for the record.
    std::size_t jobs;
  };
  const Case cases[] = {
      {false,
       false,
       {ReadinessState::LauncherUpdateRequired, Problem::LauncherBelowMinimum{"9.9.9"}},
       0},
      {true, false, {ReadinessState::Running, Problem::Running{}}, 9},
      {false, true, {ReadinessState::Launching, Problem::Launching{}}, 9},
  };
  for (const auto& c : cases) {
    // SetUp's fixture stays unused here: each case needs state that no earlier evaluation has
    // touched.
    ReadinessFixture local;
    local.serve(ReadinessFixture::script({}));
    local.create();
    local.f.state([&](CoordinatorState& s) {
      server_list_area(s).min_launcher_version = "9.9.9";
      game_area(s).game_running = c.game_running;
      if (c.launch_pending) {
        PendingLaunch launch;
        launch.server_id = "eu-1";
        game_area(s).pending_launch = launch;
      }
    });
    if (c.game_running) {
      // The process list names the game as well, so the stored flag and the probe agree.
      local.running({"steam.exe", "dayz_x64.exe"});
    }
    const auto e = local.evaluate();
    EXPECT_EQ(ReadinessFixture::blocked_of(e), c.want) << c.game_running << c.launch_pending;
    EXPECT_EQ(e.jobs, c.jobs);
    // With no probe run, the server and version fields must still hold what the caller passed in.
    if (c.jobs == 0) {
      EXPECT_FALSE(e.record.server);
      EXPECT_FALSE(e.record.client_version);
      EXPECT_FALSE(e.record.version_unchecked);
    }
  }
}

TEST_F(Evaluation, MissingSteamOrGameStopsEvenWhileTheGameRunsAndKeepsTheStoredFacts) {
  fx.create();
  // These facts are recognisable, so the checks below can tell whether a failed search overwrote
  // them.
  fx.f.state([](CoordinatorState& s) {
    game_area(s).game_running = true;
    evaluation_area(s).steam_api_present = true;
    core::GameInstall kept;
    kept.library_dir = "kept";
    evaluation_area(s).game_install = kept;
  });
  // Without its manifest the game is not found, although its folder is still there.
  fs::remove(fx.f.dir / "steam/steamapps/appmanifest_221100.acf");
  auto e = fx.evaluate();
  EXPECT_EQ(ReadinessFixture::blocked_of(e),
            (ReadinessBlocked{ReadinessState::DayzNotFound, Problem::DayzNotFound{}}));
  EXPECT_EQ(e.record.passport, core::PassportState{core::PassportState::None{}});
  EXPECT_TRUE(e.record.mods.empty());
  // A failed search must not erase an install found earlier; it reports the block and leaves the
  // stored facts alone.
  fx.f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(evaluation_area(s).steam_api_present);
    EXPECT_EQ(evaluation_area(s).game_install->library_dir, "kept");
    EXPECT_FALSE(evaluation_area(s).steam_not_found);
  });

  // With Steam's executable gone too, the evaluation ends after its first job, and Steam is
  // reported instead of the game, which depends on it.
  fs::remove(fx.f.dir / "steam/steam.exe");
  e = fx.evaluate();
  EXPECT_EQ(ReadinessFixture::blocked_of(e),
            (ReadinessBlocked{ReadinessState::SteamNotFound, Problem::SteamNotFound{}}));
  EXPECT_EQ(e.jobs, 1u);
  // What the mods download answers without Steam.
  fx.f.state([](const CoordinatorState& s) { EXPECT_TRUE(evaluation_area(s).steam_not_found); });
}

// Each probe whose job fails, outlives its limit, or is cut off by the launcher closing, gives the
// same fact as an empty answer would.
TEST_F(Evaluation, EveryProbeFailedLateOrCancelledBecomesAFact) {
  struct Case {
    // The position of the probe within one evaluation, counted from zero.
    std::size_t job;
    std::vector<Fate> fates;
    ReadinessBlocked want;
  };
  // Stands for a ready outcome in the table, so that ready and blocked cases compare as one type.
  const ReadinessBlocked ready{ReadinessState::Ready, Problem::Ready{}};
  // A failed library, details, version or sign-in probe does not block: the evaluation stays ready
  // and at most marks the fact as unchecked. The others each lead to a block of their own; a
  // failed scan, for instance, makes both mods count as missing.
  const Case cases[] = {
      {test::kSteamDirJob,
       {Fate::Drop, Fate::Hang},
       {ReadinessState::SteamNotFound, Problem::SteamNotFound{}}},
      {test::kGameJob,
       {Fate::Drop, Fate::Hang},
       {ReadinessState::DayzNotFound, Problem::DayzNotFound{}}},
      {test::kLibraryJob, {Fate::Drop, Fate::Hang}, ready},
      {test::kQueryJob,
       {Fate::Drop, Fate::Hang, Fate::Cancel},
       {ReadinessState::ServerUnavailable, Problem::ServerUnavailable{}}},
      {test::kScanJob,
       {Fate::Drop, Fate::Hang},
       {ReadinessState::ModsNotReady, Problem::ModsMissing{2}}},
      {test::kDetailsJob, {Fate::Drop, Fate::Hang, Fate::Cancel}, ready},
      {test::kProcessJob,
       {Fate::Drop, Fate::Hang},
       {ReadinessState::SteamNotRunning, Problem::SteamNotRunning{}}},
      {test::kVersionJob, {Fate::Drop, Fate::Hang}, ready},
      {test::kSignInJob, {Fate::Drop, Fate::Hang}, ready},
      {test::kBattleyeJob,
       {Fate::Drop, Fate::Hang},
       {ReadinessState::BattleyeMissing, Problem::BattleyeMissing{}}},
  };
  for (const auto& c : cases) {
    for (const Fate fate : c.fates) {
      // A new fixture for each fate as well, since a stored server answer or cached details would
      // hide the failure under test.
      ReadinessFixture local;
      local.serve(ReadinessFixture::script({{1001, "CF"}, {1002, "Trader"}}));
      local.install({{1001, "CF", "71"}, {1002, "Trader", "72"}});
      local.workshop_offers({{1001, "71"}, {1002, "72"}});
      local.create();
      std::map<std::size_t, Fate> fates = {{c.job, fate}};
      // A details request that fails is tried once more, as the next job. Both have to be dropped,
      // or the second would deliver the details after all.
      if (c.job == test::kDetailsJob && fate == Fate::Drop) {
        fates[c.job + 1] = Fate::Drop;  // its second attempt, a second later
      }
      const auto e = local.evaluate(fates);
      const auto got = ReadinessFixture::ready(e) ? ready : ReadinessFixture::blocked_of(e);
      EXPECT_EQ(got, c.want) << "job " << c.job << " fate " << static_cast<int>(fate);
      local.f.state([&](const CoordinatorState& s) {
        // A failed check reads as "not present", the same as a check that found nothing.
        if (c.job == test::kLibraryJob) {
          EXPECT_FALSE(evaluation_area(s).steam_api_present);
        }
        if (c.job == test::kDetailsJob) {
          // The claim stays: no second request within 30 s.
          EXPECT_EQ(evaluation_area(s).workshop_details_cache.ids,
                    (std::vector<std::string>{"1002", "1001"}));
          EXPECT_TRUE(evaluation_area(s).workshop_details_cache.details.empty());
        }
      });
      // An unknown client version skips the comparison, and the record has to say so.
      if (c.job == test::kVersionJob) {
        EXPECT_FALSE(e.record.client_version);
        EXPECT_TRUE(e.record.version_unchecked);
      }
      if (c.job == test::kSignInJob) {
        EXPECT_TRUE(e.record.steam_login_unchecked);
      }
      // A server that said nothing differs from one that gave an empty version: there was nothing
      // to check, so the unchecked flag stays off.
      if (c.job == test::kQueryJob) {
        EXPECT_FALSE(e.record.server);
        EXPECT_FALSE(e.record.version_unchecked) << "silence is no empty version";
      }
    }
  }
}

// Steam's image name compares without letter case, as Windows reports it in any case.
TEST_F(Evaluation, HandedProcessListIsUsedAsItIsAndStoredWithoutCase) {
  fx.create();
  // A back-off with three attempts behind it, for the server under evaluation. What becomes of it
  // shows how Steam's presence was judged.
  fx.f.state([](CoordinatorState& s) {
    mods_area(s).mods_backoff.server_id = "eu-1";
    mods_area(s).mods_backoff.attempts = 3;
    mods_area(s).mods_backoff.last = core::SinceStart{5};
  });
  // The capital letter differs from the steam.exe of the other tests, yet it must count as Steam
  // running.
  auto e = fx.evaluate({}, std::vector<std::string>{"Steam.exe"});
  EXPECT_TRUE(ReadinessFixture::ready(e))
      << core::log_form(ReadinessFixture::blocked_of(e).problem);
  EXPECT_EQ(e.jobs, 9u) << "no process probe with a list at hand";
  fx.f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(steam_area(s).steam_running);
    EXPECT_EQ(mods_area(s).mods_backoff.attempts, 3u) << "Steam runs: the back-off stays";
  });

  // The running game decides the outcome, but Steam's absence from the list is stored all the same
  // and resets the attempts.
  e = fx.evaluate({}, std::vector<std::string>{"DayZ_x64.exe", "explorer.exe"});
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::Running{}});
  fx.f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(steam_area(s).steam_running);
    EXPECT_EQ(mods_area(s).mods_backoff.attempts, 0u) << "without Steam the back-off starts over";
  });
}

TEST_F(Evaluation, WithoutAProcessListTheStoredFlagsDecideAndNothingIsStored) {
  fx.create();
  fx.f.state([](CoordinatorState& s) {
    // Both flags are set, so a missing list that was read as an empty one would clear them and
    // reset the back-off.
    steam_area(s).steam_running = true;
    game_area(s).game_running = true;
    mods_area(s).mods_backoff.server_id = "eu-1";
    mods_area(s).mods_backoff.attempts = 3;
  });
  // No list is handed in and the probe for one fails, so nothing new is known about any process.
  const auto e = fx.evaluate({{test::kProcessJob, Fate::Drop}});
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::Running{}});
  fx.f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(steam_area(s).steam_running);
    EXPECT_EQ(mods_area(s).mods_backoff.attempts, 3u);
  });
}

TEST_F(Evaluation, ServerAnswerIsLiveOnlyForTheListedEntryAsItIs) {
  fx.create();
  // Only the listed entry is renamed; the evaluation is still handed the server under its old
  // name, as when the list changes while a query is under way.
  fx.f.state(
      [](CoordinatorState& s) { server_list_area(s).servers[0].name = "renamed meanwhile"; });
  const auto e = fx.evaluate();
  EXPECT_TRUE(e.record.server);
  fx.f.state([](const CoordinatorState& s) {
    // The answer belongs to an entry that no longer exists in that form, so it must not show as
    // live. It is still kept as a stored answer.
    EXPECT_FALSE(server_list_area(s).live_servers.contains("eu-1"));
    EXPECT_EQ(evaluation_area(s).server_answers.size(), 1u);
  });
}

// A silent server lends its stored mod list and incomplete flag, never its info; the list is kept
// per server, so another server behind the same address lends nothing.
TEST_F(Evaluation, SilentServerUsesOnlyItsOwnStoredAnswer) {
  // The last argument marks the scripted mod list as incomplete. The server answers once, so that
  // there is something stored to fall back on.
  fx.serve(ReadinessFixture::script({{1001, "CF"}, {1002, "Trader"}}, true));
  fx.create();
  auto e = fx.evaluate();
  EXPECT_TRUE(e.record.mods_incomplete);
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::ModListIncomplete{}});

  // The query fails now. The two mods and the flag come from the stored answer, while the server's
  // info stays empty and the block is its silence, not the incomplete list.
  e = fx.evaluate({{test::kQueryJob, Fate::Drop}});
  EXPECT_FALSE(e.record.server);
  EXPECT_EQ(e.record.mods.size(), 2u);
  EXPECT_TRUE(e.record.mods_incomplete);
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::ServerUnavailable{}});

  // The same address and port under another server id.
  fx.server.id = "eu-2";
  fx.list_server();
  e = fx.evaluate({{test::kQueryJob, Fate::Drop}});
  EXPECT_TRUE(e.record.mods.empty());
  EXPECT_FALSE(e.record.mods_incomplete);
}

// A server whose mod list runs on past its entries (here 257 mods, a count that wrapped to 1) has
// no known mod list, as a server whose reply cannot be read; the log says so once while the server
// keeps answering that way, and again after it has answered well in between.
TEST_F(Evaluation, ModListThatRunsOnPastItsEntriesIsUnknownAndLogged) {
  std::vector<std::pair<std::uint32_t, std::string>> mods;
  // Makes 257 ids, 1001 to 1257. A count held in one byte wraps at 256, so 257 is sent as 1.
  for (std::uint32_t id = 1001; id < 1001 + 257; ++id) {
    mods.emplace_back(id, "Mod");
  }
  const std::string line = "server eu-1: mod list unknown, its reply cannot be read: bad A2S_RULES";
  // Takes the lines logged since the last call, so each count covers just the evaluation before
  // it.
  const auto unreadable_lines = [&] { return std::ranges::count(fx.f.new_log_lines(), line); };
  fx.serve(ReadinessFixture::script(mods));
  fx.create();

  auto e = fx.evaluate();
  EXPECT_FALSE(e.record.server);
  EXPECT_TRUE(e.record.mods.empty());
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::ServerUnavailable{}});
  EXPECT_EQ(unreadable_lines(), 1);
  e = fx.evaluate();
  EXPECT_FALSE(e.record.server);
  // The same failure again stays silent; logging it on each evaluation would fill the log while
  // the server is unchanged.
  EXPECT_EQ(unreadable_lines(), 0);

  // A good answer in between ends the run of unreadable ones, which is why the last evaluation
  // logs the line again.
  fx.serve(ReadinessFixture::script({{1001, "CF"}, {1002, "Trader"}}));
  fx.list_server();
  e = fx.evaluate();
  EXPECT_TRUE(ReadinessFixture::ready(e));
  fx.serve(ReadinessFixture::script(mods));
  fx.list_server();
  e = fx.evaluate();
  EXPECT_FALSE(e.record.server);
  EXPECT_EQ(unreadable_lines(), 1);
}

// The query goes to the relay only when the player routes through it and the build has one; the
// other address has nothing listening on the port.
TEST_F(Evaluation, QueryAndConnectAddressFollowTheRelaySetting) {
  struct Case {
    std::string server_host;
    std::optional<std::string> relay;
    // The player's setting. By itself it changes nothing: in the third case it is on, but with no
    // relay configured the server's own address is asked.
    bool ru_relay;
    bool answered;
  };
  const Case cases[] = {
      {"127.0.0.2", "127.0.0.1", true, true},   {"127.0.0.2", "127.0.0.1", false, false},
      {"127.0.0.2", std::nullopt, true, false}, {"127.0.0.1", "127.0.0.2", true, false},
      {"127.0.0.1", "127.0.0.2", false, true},
  };
  for (const auto& c : cases) {
    ReadinessFixture local;
    local.serve(ReadinessFixture::script({}));
    local.server.host = c.server_host;
    local.f.config.relay_address = c.relay;
    local.create();
    local.f.state([&](CoordinatorState& s) { settings_area(s).ru_relay = c.ru_relay; });
    const auto e = local.evaluate();
    EXPECT_EQ(e.record.server.has_value(), c.answered) << c.server_host << " " << c.ru_relay;
    // The rule under test in one line: the relay is asked only if the setting is on and an address
    // exists.
    const std::string asked = c.ru_relay && c.relay ? *c.relay : c.server_host;
    local.f.state([&](const CoordinatorState& s) {
      // The answer is stored under the address that was asked, so switching the relay does not
      // reuse an answer that came the other way.
      EXPECT_EQ(evaluation_area(s).server_answers.count(
                    ServerAnswerKey{"eu-1", asked, local.server.query_port}),
                c.answered ? 1u : 0u);
    });
    if (c.answered) {
      ASSERT_TRUE(ReadinessFixture::ready(e))
          << core::log_form(ReadinessFixture::blocked_of(e).problem);
      // The game connects through the same address that was queried; otherwise a good answer would
      // say nothing about the way the game takes.
      EXPECT_EQ(std::get<LaunchPlan>(e.outcome).arguments[0], "-connect=" + asked);
    }
  }
}

TEST_F(Evaluation, AdmissionRecordCountsWithinNinetySecondsEitherWay) {
  struct Case {
    std::int64_t offset;
    std::string server_id;
    bool used;
  };
  // Both limits are inclusive, and a record from the future counts like one from the past, which
  // allows for clocks that disagree. The last case has a perfect time but belongs to another
  // server.
  const Case cases[] = {{-90, "eu-1", true},
                        {90, "eu-1", true},
                        {-91, "eu-1", false},
                        {91, "eu-1", false},
                        {0, "eu-2", false}};
  fx.create();
  for (const auto& c : cases) {
    fx.f.state([&](CoordinatorState& s) {
      // The record carries no server id; the target stored beside it says whose it is.
      instance_docs_area(s).admission_target =
          AdmissionTarget{.instance_id = c.server_id, .admission_url = {}};
      instance_docs_area(s).admission_record = core::AdmissionReading{
          .observed_at =
              static_cast<std::uint64_t>(test::CoordinatorFixture::kStartUnix + c.offset),
          .state = core::AdmissionReading::NotAccepting{core::Closed::Restart, 1'767'229'200}};
    });
    const auto e = fx.evaluate();
    // The scripted server answers and has its mods in place, so the closed admission alone can
    // block. An unused record leaves the evaluation ready.
    if (c.used) {
      EXPECT_EQ(ReadinessFixture::blocked_of(e).problem,
                (Problem{Problem::ServerClosed{core::Closed::Restart, 1'767'229'200}}))
          << c.offset;
    } else {
      EXPECT_TRUE(ReadinessFixture::ready(e)) << c.offset << " " << c.server_id;
    }
  }
}

TEST_F(Evaluation, SilenceOfAMinuteWithAnOpenAdmissionIsUnreachable) {
  fx.create();
  // Stores a record that says the server accepts players, observed at the given time. It has to be
  // recent, since a record over 90 s away is ignored.
  const auto open_at = [&](std::int64_t unix) {
    fx.f.state([&](CoordinatorState& s) {
      instance_docs_area(s).admission_target =
          AdmissionTarget{.instance_id = "eu-1", .admission_url = {}};
      instance_docs_area(s).admission_record =
          core::AdmissionReading{.observed_at = static_cast<std::uint64_t>(unix),
                                 .state = core::AdmissionReading::Accepting{}};
    });
  };
  const std::int64_t start = test::CoordinatorFixture::kStartUnix;
  // The first silent evaluation starts the count; at zero seconds the server is merely
  // unavailable.
  open_at(start);
  auto e = fx.evaluate({{test::kQueryJob, Fate::Drop}});
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::ServerUnavailable{}});

  // At 59 s the minute is not yet full, so the answer stays the same.
  fx.f.rt.wall.set_unix_seconds(start + 59);
  open_at(start + 59);
  e = fx.evaluate({{test::kQueryJob, Fate::Drop}});
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::ServerUnavailable{}});

  // The record from second 59 is one second old and still counts. Sixty seconds of silence now
  // contradict an open admission, which turns the verdict into unreachable.
  fx.f.rt.wall.set_unix_seconds(start + 60);
  e = fx.evaluate({{test::kQueryJob, Fate::Drop}});
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::ServerUnreachable{}});

  // Without an admission record silence stays plain unavailability.
  fx.f.state([](CoordinatorState& s) { instance_docs_area(s).admission_record.reset(); });
  e = fx.evaluate({{test::kQueryJob, Fate::Drop}});
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::ServerUnavailable{}});

  // An answer ends the silence.
  open_at(start + 60);
  // The query is allowed to run this time, so the server answers, and the stored key of the
  // repeated verdict is cleared. A later silence then starts counting from zero.
  e = fx.evaluate();
  EXPECT_TRUE(ReadinessFixture::ready(e));
  fx.f.state(
      [](const CoordinatorState& s) { EXPECT_FALSE(evaluation_area(s).readiness_repeat.key); });
}

TEST_F(Evaluation, EmptyServerVersionSkipsTheVersionCheckAndSaysSo) {
  // The empty last argument is the version the server reports. There is nothing to compare with,
  // so the evaluation goes on instead of blocking on a mismatch.
  fx.serve(ReadinessFixture::script({{1001, "CF"}, {1002, "Trader"}}, false, ""));
  fx.create();
  const auto e = fx.evaluate();
  EXPECT_TRUE(ReadinessFixture::ready(e));
  EXPECT_TRUE(e.record.version_unchecked);
}

TEST_F(Evaluation, GameVersionAgainstTheServers) {
  struct Case {
    std::string client;
    std::string server;
    std::optional<Problem> want;
  };
  // The versions are compared part by part as far as the server's reaches, so 1.26.123 fits 1.26,
  // but 1.26 does not fit 1.26.5. A newer client means that the server still has to update; an
  // older one is a mismatch on the player's side.
  const Case cases[] = {
      {"1.26.123", "1.26", std::nullopt},
      {"1.27", "1.26.5", Problem::ServerGameUpdating{"1.27", "1.26.5"}},
      {"1.26", "1.27", Problem::GameVersionMismatch{"1.26", "1.27"}},
      {"1.26", "1.26.5", Problem::GameVersionMismatch{"1.26", "1.26.5"}},
  };
  for (const auto& c : cases) {
    ReadinessFixture local;
    local.serve(ReadinessFixture::script({}, false, c.server));
    // The client's version is read from this file, so it has to be in place before the evaluation.
    local.f.dir.write("steam/steamapps/common/DayZ/DayZ_x64.exe", test::game_executable(c.client));
    local.create();
    const auto e = local.evaluate();
    if (c.want) {
      EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, *c.want) << c.client << " " << c.server;
    } else {
      EXPECT_TRUE(ReadinessFixture::ready(e)) << c.client << " " << c.server;
    }
  }
}

// Several blocks hold at once in each step, and the one reported shows their order.
TEST_F(Evaluation, GameUpdateAndSignOutComeBeforeTheServer) {
  fx.create();
  fx.game_state("1030");  // update required and running
  auto e = fx.evaluate();
  EXPECT_EQ(ReadinessFixture::blocked_of(e).state, ReadinessState::DayzUpdateRequired);
  fx.game_state("4");
  fx.running({"explorer.exe"});
  // The anti-cheat file goes missing while Steam is away as well. Steam is named first; the file
  // shows up only once Steam is back in the process list.
  fs::remove(fx.f.dir / "steam/steamapps/common/DayZ/BattlEye/BEClient_x64.dll");
  e = fx.evaluate();
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::SteamNotRunning{}});
  EXPECT_TRUE(e.record.steam_login_unchecked) << "no verdict while Steam is away";
  fx.running({"steam.exe"});
  e = fx.evaluate();
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::BattleyeMissing{}});
}

// Workshop details are asked for at most once per 30 s for the same ids, kept 300 s after a good
// answer, 60 s while a mod is not ready, and asked again at once for other ids.
class WorkshopDetails : public Evaluation {
 protected:
  // Moves to an absolute second since the clock's start, so time that an evaluation has used up
  // itself does not shift the following steps. It can only go forward.
  void at(int seconds) {
    const auto target = fx.f.rt.clock.start() + std::chrono::seconds(seconds);
    fx.f.rt.advance(target - fx.f.rt.clock.now());
  }
  // Returns the total number of requests so far, not those of this evaluation: a value that
  // repeats means that the kept answer was used.
  int after_evaluating_at(int seconds) {
    at(seconds);
    (void)fx.evaluate();
    return fx.details_requests.load();
  }
};

// Both mods are ready, so the answer at second 0 outlasts the 30 s and 60 s limits and is renewed
// only after 300 s.
TEST_F(WorkshopDetails, GoodAnswerIsKeptFiveMinutes) {
  fx.create();
  EXPECT_EQ(after_evaluating_at(0), 1);
  EXPECT_EQ(after_evaluating_at(10), 1);
  EXPECT_EQ(after_evaluating_at(31), 1);
  EXPECT_EQ(after_evaluating_at(61), 1);
  EXPECT_EQ(after_evaluating_at(301), 2);
}

TEST_F(WorkshopDetails, WhileAModIsNotReadyTheAnswerIsKeptOneMinute) {
  // One missing mod shortens the keeping time. At 31 s the claim has run out but the answer has
  // not; at 61 s both have.
  fx.install({{1001, "CF", "71"}});
  fx.create();
  EXPECT_EQ(after_evaluating_at(0), 1);
  EXPECT_EQ(after_evaluating_at(10), 1);
  EXPECT_EQ(after_evaluating_at(31), 1);
  EXPECT_EQ(after_evaluating_at(61), 2);
}

TEST_F(WorkshopDetails, FailedAnswerIsNotAskedAgainWithinThirtySeconds) {
  fx.create();
  fx.details_answer = "not json";
  // An unreadable answer is tried twice within one evaluation, which makes two requests. The claim
  // then holds back the evaluation at 10 s, although no details are kept.
  EXPECT_EQ(after_evaluating_at(0), 2) << "two attempts a second apart";
  EXPECT_EQ(after_evaluating_at(10), 2);
  fx.workshop_offers({{1001, "71"}, {1002, "72"}});
  // The claim from second 0 has expired, and the good answer fetched now is still fresh at 61 s.
  EXPECT_EQ(after_evaluating_at(31), 3);
  EXPECT_EQ(after_evaluating_at(61), 3);
}

TEST_F(WorkshopDetails, OtherIdsAreAskedForAtOnce) {
  fx.create();
  EXPECT_EQ(after_evaluating_at(0), 1);
  // One mod fewer changes the set of ids. Neither the claim nor the kept answer covers it, so the
  // request goes out after only 10 s.
  fx.serve(ReadinessFixture::script({{1001, "CF"}}));
  fx.list_server();
  EXPECT_EQ(after_evaluating_at(10), 2);
}

// A fresh answer replaces the kept details whole: an item the Workshop stopped returning loses
// its old details, so its row shows what is known now.
TEST_F(WorkshopDetails, FreshAnswerReplacesTheKeptDetails) {
  fx.create();
  // The Workshop names manifest 70 for a mod installed as 71. Any difference counts as an update
  // waiting, which leaves the mod not ready and the answer kept for one minute only.
  fx.workshop_offers({{1001, "70"}, {1002, "72"}});
  auto e = fx.evaluate();
  EXPECT_EQ(ReadinessFixture::blocked_of(e).problem, Problem{Problem::ModsUpdatePending{1}});
  at(61);
  // The new answer no longer mentions 1001. If it were merged into the old details, manifest 70
  // would stay and the mod would be held back for good.
  fx.workshop_offers({{1002, "72"}});
  e = fx.evaluate();
  EXPECT_EQ(fx.details_requests.load(), 2);
  EXPECT_TRUE(ReadinessFixture::ready(e))
      << core::log_form(ReadinessFixture::blocked_of(e).problem);
  fx.f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(evaluation_area(s).workshop_details_cache.details.contains("1001"));
  });
}

TEST_F(WorkshopDetails, TwoEvaluationsAtOnceAskOnce) {
  fx.create();
  // Jobs are numbered across the life of the pool, so the jobs of these evaluations are counted
  // from here.
  const std::size_t base = fx.f.rt.pool.submitted();
  // Both are started before either has run its jobs. The first to reach the details step claims
  // the ids, and the other finds the claim and does not ask, though no answer has arrived yet.
  auto first = fx.start();
  auto second = fx.start();
  fx.drive<test::Evaluated>({first, second}, base);
  EXPECT_EQ(fx.details_requests.load(), 1);
  EXPECT_TRUE(ReadinessFixture::ready(*first->value));
  EXPECT_TRUE(ReadinessFixture::ready(*second->value));
}

// The evaluation raced against a signal by a caller that ends as soon as it gives up, while the
// evaluation runs on by itself with the record it was handed.
asio::awaitable<bool> given_up(std::shared_ptr<Coordinator> coordinator, async::CancelSignal stop,
                               core::Server server) {
  // Taken before the pointer is moved into the evaluation below.
  async::Clock& clock = coordinator->clock();
  core::Readiness record;
  record.server_id = server.id;
  // Server and record are moved in by value, so the evaluation has its own copies and does not
  // depend on this frame once the race is given up.
  auto evaluation = evaluate_readiness(std::move(coordinator), std::nullopt, std::nullopt,
                                       std::move(server), std::move(record));
  // The limit of one hour is far beyond what the tests let pass, so only the signal can end the
  // race early.
  auto raced = co_await async::run_or_cancel(clock, std::move(stop), std::chrono::hours(1),
                                             std::move(evaluation));
  co_return raced.kind() == async::Raced<ReadinessEvaluation>::Kind::Cancelled;
}

// Runs the evaluation's jobs one by one until the job of that number is the one held.
void run_jobs_before(test::ReadinessFixture& fx, std::size_t job) {
  // The bound keeps a wrong job number from looping for ever.
  for (int step = 0; step < 100; ++step) {
    fx.f.rt.drain();
    const auto held = fx.f.rt.pool.held();
    // Stops as well when no job is held, for example because the evaluation has ended. The callers
    // therefore check which job is held before they go on.
    if (held.empty() || held.front() == job) {
      return;
    }
    fx.f.rt.pool.run(held.front());
  }
}

// Given up while the server is asked, the evaluation goes on writing its own record after its
// caller has ended (under the address sanitizer a record of the caller's would be freed memory)
// and asks for nothing more.
TEST_F(Evaluation, EvaluationGivenUpMidwayRunsOnWithItsOwnRecord) {
  fx.create();
  const std::size_t base = fx.f.rt.pool.submitted();
  async::CancelSignal stop;
  auto run = fx.f.rt.start(given_up(fx.f.shared(), stop, fx.server));
  run_jobs_before(fx, base + test::kQueryJob);
  ASSERT_EQ(fx.f.rt.pool.held(), std::vector<std::size_t>{base + test::kQueryJob});
  // The test's signal and the copy given to the coroutine share their state, so raising it here
  // reaches the race. The query is still held at this point, yet the caller ends.
  stop.raise();
  fx.f.rt.drain();
  ASSERT_TRUE(run->done());
  EXPECT_TRUE(*run->value);
  // Lets the abandoned query finish, so that the evaluation wakes up and writes into its record.
  fx.f.rt.pool.run_all();
  fx.f.rt.drain();
  EXPECT_EQ(fx.f.rt.pool.pending(), 0u);
  // Job numbers start at zero, so the query's number plus one is the count up to and including it.
  // A higher total would mean that the evaluation went on to further probes.
  EXPECT_EQ(fx.f.rt.pool.submitted(), base + test::kQueryJob + 1);
}

// The sign-in step holds the Steam phase lock around its probe; an evaluation its caller gives up
// in the middle of that probe lets the lock go and leaves the debounce alone.
TEST_F(Evaluation, EvaluationGivenUpDuringTheSignInProbeReleasesThePhaseLock) {
  auto& coordinator = fx.create();
  // Taken before the evaluation starts, to be compared at the end with what the abandoned probe
  // has left.
  const auto tracker_before =
      fx.f.state([](const CoordinatorState& s) { return steam_area(s).steam_sign_in; });
  const std::size_t base = fx.f.rt.pool.submitted();
  async::CancelSignal stop;
  auto run = fx.f.rt.start(given_up(fx.f.shared(), stop, fx.server));
  run_jobs_before(fx, base + test::kSignInJob);
  ASSERT_EQ(fx.f.rt.pool.held(), std::vector<std::size_t>{base + test::kSignInJob});
  // The lock has to be seen held first, or finding it free later would prove nothing.
  EXPECT_TRUE(coordinator.steam_phase_lock.locked());

  stop.raise();
  fx.f.rt.drain();
  ASSERT_TRUE(run->done());
  EXPECT_TRUE(*run->value);
  // Checked while the probe's job is still held: the lock must go with the caller's giving up, not
  // wait for a probe that may hang.
  EXPECT_FALSE(coordinator.steam_phase_lock.locked());
  fx.f.rt.pool.run_all();  // the abandoned probe ends; its reading goes nowhere
  fx.f.rt.drain();
  fx.f.state(
      [&](const CoordinatorState& s) { EXPECT_EQ(steam_area(s).steam_sign_in, tracker_before); });
}

}  // namespace
}  // namespace kovra::runtime
