/*
 * Runs check_mod_files and redownload_mod against a coordinator with fake time, a job pool stepped
 * by hand and a scripted process list. Both commands share the one mod_files_check record: a check
 * writes it as Checking and then Done, while a repair needs a finished record or a checkup
 * finding, may mark the record Redownloading, and clears it on success. The tests compare that
 * record with the log, the snapshots, the spawned programs and the folders on disk. Those that
 * look at a state in the middle start the command, drain up to a held job, change something, and
 * then settle.
 */
#include "runtime/actions/mod_files_commands.h"

#include "runtime/actions/steam_commands.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/coordinator/state/updates_state.h"

#include "tests/runtime/actions/actions_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;
using runtime::ActionResult;
using runtime::CoordinatorState;
using runtime::ModFilesCheck;

// "eu-1" selected with mod 11 (and 12) installed at version "1", the game in the fixture's library,
// Steam recording 11 at 10000 bytes.
void with_mods(ActionsFixture& a) {
  a.create();
  a.put_install();
  a.s.f.state([](CoordinatorState& s) {
    // The order matters to the tests below: they reach 11 as mods[0] and 12 as mods[1] or as the
    // last entry.
    evaluation_area(s).readiness = ActionsFixture::on_disk({"11", "12"});
  });
  // Mod 12 gets no recorded size, which the log line of a check shows as "Steam recorded None".
  a.write_manifest({{"11", 10000}, {"12", {}}});
}

std::optional<ModFilesCheck> record(const ActionsFixture& a) {
  return a.s.f.state([](const CoordinatorState& s) { return mods_area(s).mod_files_check; });
}

// The record's fields, for comparisons.
using CheckKey = std::tuple<std::string, std::string, std::optional<std::string>,
                            std::vector<core::ModFault>, core::ModCheckPhase>;
// No record gives no key, so two absent records compare equal. RefusalsChangeNothing needs that
// for its rows that remove the record beforehand.
std::optional<CheckKey> key(const std::optional<ModFilesCheck>& check) {
  if (!check) {
    return std::nullopt;
  }
  return CheckKey{check->server_id, check->mod_id, check->local_version, check->faults,
                  check->phase};
}

// A finished checkup whose one finding is that mod 11 is damaged. The server decides whether it
// counts: with "eu-1" selected, a checkup of "eu-1" lets a repair of 11 through and one of "eu-2"
// does not.
core::Checkup damaged_by_checkup(std::string server_id) {
  core::Checkup checkup;
  checkup.phase = core::CheckupPhase::Done;
  checkup.server_id = std::move(server_id);
  checkup.findings = {core::Finding{core::Finding::ModDamaged{"11", "mod 11"}}};
  return checkup;
}

// ---- check_mod_files ------------------------------------------------------------------------

TEST(CheckModFiles, RecordsTheFaultsAndLogsThemInOneLine) {
  ActionsFixture a;
  with_mods(a);
  // Mod 11 gets a sound, signed a.pbo and a b.pbo that is damaged and has no signature, so that
  // one scan meets three kinds of fault.
  a.write_pbo("11", "a.pbo", "alpha");
  a.write_addon_file("11", "a.pbo.k.bisign", "sig");
  a.write_pbo("11", "b.pbo", "beta", true);
  a.mark_snapshots();

  EXPECT_TRUE(a.run(runtime::check_mod_files(a.c(), "11")).has_value());

  // The sizes add up as 26 bytes for a.pbo, 3 for "sig" and 25 for b.pbo, which is 54, and 10000 -
  // 54 gives the 9946 missing. Unsigned counts b.pbo alone, because a.pbo has its signature beside
  // it.
  EXPECT_EQ(a.new_lines(),
            std::vector<std::string>{
                "mod 11 files: [Damaged { names: [\"b.pbo\"] }, Unsigned { count: 1 }, "
                "Smaller { missing: 9946 }] (54 bytes on disk, Steam recorded Some(10000))"});
  const auto check = record(a);
  ASSERT_TRUE(check.has_value());
  EXPECT_EQ(check->phase, core::ModCheckPhase::Done);
  EXPECT_EQ(check->server_id, "eu-1");
  EXPECT_EQ(check->local_version, "1");
  EXPECT_EQ(check->faults.size(), 3U);
  // The result has to reach the published snapshot as well as the state, so both are looked at.
  const auto shown = a.s.f.last_snapshot().body.mod_check;
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->phase, core::ModCheckPhase::Done);
  EXPECT_GE(a.new_snapshots(), 1U);
}

TEST(CheckModFiles, AMissingFolderIsTheOneFault) {
  ActionsFixture a;
  with_mods(a);
  // Readiness says 12 is on disk, but no file was written for it. The scan reports the folder
  // alone and adds no fault for signatures or size.
  EXPECT_TRUE(a.run(runtime::check_mod_files(a.c(), "12")).has_value());
  EXPECT_EQ(a.new_lines(), std::vector<std::string>{
                               "mod 12 files: [NoFolder] (0 bytes on disk, Steam recorded None)"});
}

TEST(CheckModFiles, SignaturesMissingEverywhereAreNoFault) {
  ActionsFixture a;
  with_mods(a);
  // A recorded size of 0 is below the 26 bytes on disk, so no Smaller fault can mix into the
  // result.
  a.write_manifest({{"11", 0}});
  a.write_pbo("11", "a.pbo", "alpha");
  // The single pbo has no signature, yet the list stays empty: a missing signature is a fault only
  // when other files of the mod have one, as in the first test.
  EXPECT_TRUE(a.run(runtime::check_mod_files(a.c(), "11")).has_value());
  EXPECT_EQ(a.new_lines(), std::vector<std::string>{
                               "mod 11 files: [] (26 bytes on disk, Steam recorded Some(0))"});
}

// Each row spoils one condition of an otherwise accepted check of mod 12 and names the detail
// expected in the answer and in the log.
TEST(CheckModFiles, Refusals) {
  struct Row {
    std::string name;
    std::function<void(CoordinatorState&)> change;
    std::string detail;
  };
  const std::vector<Row> rows = {
      {"no server", [](CoordinatorState& s) { server_list_area(s).servers.clear(); },
       "no server selected"},
      {"not listed", [](CoordinatorState& s) { evaluation_area(s).readiness->mods.pop_back(); },
       "not a mod of the selected server"},
      {"readiness of another server",
       [](CoordinatorState& s) { evaluation_area(s).readiness->server_id = "eu-2"; },
       "not a mod of the selected server"},
      {"missing",
       [](CoordinatorState& s) {
         // Entry 1 is mod 12, the one the check is asked for.
         evaluation_area(s).readiness->mods[1].state = core::ModState::Missing;
       },
       "the mod is not on disk"},
      {"downloading",
       [](CoordinatorState& s) {
         evaluation_area(s).readiness->mods[1].state = core::ModState::Downloading;
       },
       "the mod is not on disk"},
      {"no game", [](CoordinatorState& s) { evaluation_area(s).game_install.reset(); },
       "game not found"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ActionsFixture a;
    with_mods(a);
    a.s.f.state(row.change);
    a.mark_snapshots();
    EXPECT_EQ(a.run(runtime::check_mod_files(a.c(), "12")),
              std::unexpected(failed(core::Action::CheckModFiles, row.detail)));
    EXPECT_EQ(a.new_lines(), std::vector<std::string>{"CheckModFiles failed: " + row.detail});
    // A refusal comes before the record is written and before anything is published, so there is
    // no Checking phase to take back.
    EXPECT_FALSE(record(a).has_value());
    EXPECT_EQ(a.new_snapshots(), 0U);
  }
}

TEST(CheckModFiles, WhileACheckOrARepairRunsNothingHappens) {
  for (const auto phase : {core::ModCheckPhase::Checking, core::ModCheckPhase::Redownloading}) {
    ActionsFixture a;
    with_mods(a);
    // The running record is for 12 while the check is asked for 11: one check or repair holds off
    // a check of any other mod too. The command still answers success, and it neither logs nor
    // publishes.
    const ModFilesCheck running{"eu-1", "12", "1", {}, phase};
    a.s.f.state([&](CoordinatorState& s) { mods_area(s).mod_files_check = running; });
    a.mark_snapshots();
    EXPECT_TRUE(a.run(runtime::check_mod_files(a.c(), "11")).has_value());
    EXPECT_EQ(key(record(a)), key(running));
    EXPECT_TRUE(a.new_lines().empty());
    EXPECT_EQ(a.new_snapshots(), 0U);
  }
}

TEST(CheckModFiles, ACheckOfAnotherModReplacesAFinishedOne) {
  ActionsFixture a;
  with_mods(a);
  a.s.f.state([](CoordinatorState& s) {
    mods_area(s).mod_files_check = ModFilesCheck{"eu-1", "12", "1", {}, core::ModCheckPhase::Done};
  });
  auto finished = a.start(runtime::check_mod_files(a.c(), "11"));
  // Draining runs the command up to its scan, which stays held on the pool. That makes the
  // Checking phase visible, with mod 11 in place of the finished record of 12.
  a.s.f.rt.drain();
  EXPECT_EQ(key(record(a)),
            key(ModFilesCheck{"eu-1", "11", "1", {}, core::ModCheckPhase::Checking}));
  EXPECT_EQ(a.s.f.last_snapshot().body.mod_check->phase, core::ModCheckPhase::Checking);
  a.s.settle_until(finished);
  EXPECT_EQ(record(a)->mod_id, "11");
}

TEST(CheckModFiles, AScanPastSixtySecondsRemovesTheRecord) {
  ActionsFixture a;
  with_mods(a);
  auto finished = a.start(runtime::check_mod_files(a.c(), "11"));
  a.s.f.rt.drain();
  a.s.f.rt.advance(60s);  // the scan job never runs
  ASSERT_TRUE(finished->done());
  EXPECT_EQ(*finished->value, std::unexpected(failed(core::Action::CheckModFiles, "timed out")));
  // A record left at Checking would hold off later checks, as the test above on a running check
  // shows, so the timeout has to take it away from state and snapshot.
  EXPECT_FALSE(record(a).has_value());
  EXPECT_FALSE(a.s.f.last_snapshot().body.mod_check.has_value());
  EXPECT_EQ(a.new_lines(), std::vector<std::string>{"CheckModFiles failed: timed out"});
}

TEST(CheckModFiles, AScanThatFailedRemovesTheRecordWithItsOwnWords) {
  ActionsFixture a;
  with_mods(a);
  auto finished = a.start(runtime::check_mod_files(a.c(), "11"));
  a.s.f.rt.drain();
  // The scan is the one job held at this point, so dropping the front one drops the scan.
  ASSERT_EQ(a.s.f.rt.pool.held().size(), 1u);
  a.s.f.rt.pool.drop(a.s.f.rt.pool.held().front());
  a.s.f.rt.drain();
  ASSERT_TRUE(finished->done());
  // The text is the pool's own and is passed on unchanged as the detail of the failure.
  EXPECT_EQ(*finished->value, std::unexpected(failed(core::Action::CheckModFiles,
                                                     "blocking job dropped before it ran")));
  EXPECT_FALSE(record(a).has_value());
  EXPECT_EQ(a.new_lines(),
            std::vector<std::string>{"CheckModFiles failed: blocking job dropped before it ran"});
}

TEST(CheckModFiles, ARecordMovedDuringTheScanStays) {
  ActionsFixture a;
  with_mods(a);
  auto finished = a.start(runtime::check_mod_files(a.c(), "11"));
  a.s.f.rt.drain();
  // Same server, mod and version as the running check, with only the phase different. The scan's
  // end therefore has to compare the phase too before it writes its result.
  const ModFilesCheck moved{"eu-1", "11", "1", {}, core::ModCheckPhase::Redownloading};
  a.s.f.state([&](CoordinatorState& s) { mods_area(s).mod_files_check = moved; });
  a.s.settle_until(finished);
  // The check gives up its result and answers "changed", so a repair that has taken over the
  // record is not set back to Done.
  EXPECT_EQ(*finished->value, std::unexpected(failed(core::Action::CheckModFiles, "changed")));
  EXPECT_EQ(key(record(a)), key(moved));
}

// ---- redownload_mod -------------------------------------------------------------------------

// Mod 11 on disk with a finished check that found it damaged; Steam running.
void checked_and_damaged(ActionsFixture& a) {
  // These values are what lets a repair through: the record is Done, names the selected server
  // "eu-1" and mod 11, and has the installed version "1". RefusalsChangeNothing breaks them one at
  // a time.
  with_mods(a);
  a.write_pbo("11", "a.pbo", "alpha", true);
  a.s.f.state([](CoordinatorState& s) {
    mods_area(s).mod_files_check =
        ModFilesCheck{"eu-1",
                      "11",
                      "1",
                      {core::ModFault{core::ModFault::Damaged{{"a.pbo"}}}},
                      core::ModCheckPhase::Done};
  });
}

// Holds after a repair however it ended. It looks at the state, the last snapshot and both locks,
// since a flag or lock left behind would get in the way of later Steam commands.
void expect_flags_clear(ActionsFixture& a) {
  a.s.f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(steam_area(s).steam_restarting);
    EXPECT_FALSE(steam_area(s).mod_removal_active);
  });
  EXPECT_FALSE(a.s.f.last_snapshot().body.steam_restarting);
  EXPECT_FALSE(a.c()->process_lock.locked());
  EXPECT_FALSE(a.c()->steam_start_lock.locked());
}

TEST(RedownloadMod, SteamStoppedAtTheStartIsNotClosedTheItemIsRemovedAndSteamStarted) {
  ActionsFixture a;
  checked_and_damaged(a);
  // No Steam in the list, so there is nothing to close and no "-shutdown" may be spawned.
  a.s.running({"explorer.exe"});
  auto finished = a.start(runtime::redownload_mod(a.c(), "11"));
  a.s.f.rt.drain();
  ASSERT_TRUE(a.s.f.rt.pool.run_next());  // the first list
  a.s.f.rt.drain();
  // The phase and the restarting flag are looked at after the first process list, because a repair
  // refused on that list must not have changed either of them.
  EXPECT_EQ(record(a)->phase, core::ModCheckPhase::Redownloading);
  EXPECT_TRUE(a.s.f.last_snapshot().body.steam_restarting);
  a.s.settle_until(finished);

  EXPECT_TRUE(finished->value->has_value());
  EXPECT_EQ(a.s.spawned_args(), std::vector<std::string>{"steam.exe"});
  EXPECT_FALSE(a.item_folder_exists("11"));
  // After a success the old faults describe files that are gone, so the record is removed and not
  // set back to Done.
  EXPECT_FALSE(record(a).has_value());
  EXPECT_EQ(a.phase(), core::kSteamPhaseStarted);
  EXPECT_TRUE(a.c()->wake.pending());
  EXPECT_TRUE(a.s.f.logged("removed mod 11 and started Steam to fetch it again"));
  expect_flags_clear(a);
}

TEST(RedownloadMod, SteamIsClosedFirstWhenItRuns) {
  ActionsFixture a;
  checked_and_damaged(a);
  auto finished = a.start(runtime::redownload_mod(a.c(), "11"));
  // The scripted list still shows Steam after the shutdown was sent, so the repair stays in its
  // wait for Steam to close.
  a.s.settle();
  EXPECT_EQ(a.s.spawned_args(), std::vector<std::string>{"steam.exe -shutdown"});
  // The removal flag is already up during that wait, before any folder is touched.
  a.s.f.state([](const CoordinatorState& s) { EXPECT_TRUE(steam_area(s).mod_removal_active); });
  a.s.running({"explorer.exe"});
  // The wait reads the process list again after 500 ms, finds Steam gone, and the repair goes on
  // to remove the folder and start Steam.
  a.advance_settled(500ms);
  ASSERT_TRUE(finished->done());
  EXPECT_TRUE(finished->value->has_value());
  EXPECT_EQ(a.s.spawned_args(), (std::vector<std::string>{"steam.exe -shutdown", "steam.exe"}));
  EXPECT_FALSE(a.item_folder_exists("11"));
  expect_flags_clear(a);
}

TEST(RedownloadMod, SteamNotClosingInTimeRemovesNothingAndStartsSteamAgain) {
  ActionsFixture a;
  checked_and_damaged(a);
  auto finished = a.start(runtime::redownload_mod(a.c(), "11"));
  // The list keeps showing Steam for the whole 31 s, which is longer than the repair is willing to
  // wait.
  a.advance_settled(31s);
  ASSERT_TRUE(finished->done());
  EXPECT_EQ(*finished->value,
            std::unexpected(failed(core::Action::RedownloadMod, "Steam did not close in time")));
  EXPECT_TRUE(a.item_folder_exists("11"));
  // Steam was told to shut down and may still do so, so it is started again even though nothing
  // was removed.
  EXPECT_EQ(a.s.spawned_args(), (std::vector<std::string>{"steam.exe -shutdown", "steam.exe"}));
  // Back from Redownloading to Done, so that the same repair can be asked for again without a new
  // check.
  EXPECT_EQ(record(a)->phase, core::ModCheckPhase::Done);
  EXPECT_TRUE(a.s.f.logged("RedownloadMod failed: Steam did not close in time"));
  expect_flags_clear(a);
}

TEST(RedownloadMod, SteamBackAfterTheCloseRemovesNothing) {
  ActionsFixture a;
  checked_and_damaged(a);
  auto finished = a.start(runtime::redownload_mod(a.c(), "11"));
  a.s.settle();
  a.s.running({"explorer.exe"});
  a.s.f.rt.advance(500ms);
  ASSERT_TRUE(a.s.f.rt.pool.run_next());  // the close wait's list: Steam gone
  // The wait has now seen Steam gone, and the repair goes on until its next process list is held
  // on the pool. Changing the list before that job runs puts Steam back just ahead of the removal.
  a.s.f.rt.drain();
  a.s.running({"explorer.exe", "Steam.exe"});  // started again by someone else
  a.s.settle_until(finished);
  // The answer is the same as for a Steam that never closed: the list read last before the removal
  // decides.
  EXPECT_EQ(*finished->value,
            std::unexpected(failed(core::Action::RedownloadMod, "Steam did not close in time")));
  EXPECT_TRUE(a.item_folder_exists("11"));
  EXPECT_EQ(record(a)->phase, core::ModCheckPhase::Done);
  expect_flags_clear(a);
}

TEST(RedownloadMod, TheGameAppearingWhileSteamClosesRemovesNothing) {
  // The game and its starter both count as the game running.
  for (const std::string game : {"DayZ_x64.exe", "dayz_be.exe"}) {
    SCOPED_TRACE(game);
    ActionsFixture a;
    checked_and_damaged(a);
    auto finished = a.start(runtime::redownload_mod(a.c(), "11"));
    a.s.settle();
    a.s.running({"explorer.exe", game});
    a.advance_settled(500ms);
    ASSERT_TRUE(finished->done());
    // The game is looked for in the lists read during the wait too, not just in the first one. The
    // answer is Running, and Steam, already told to close, is started again.
    EXPECT_EQ(*finished->value, std::unexpected(core::Problem{core::Problem::Running{}}));
    EXPECT_TRUE(a.item_folder_exists("11"));
    EXPECT_EQ(a.s.spawned_args(), (std::vector<std::string>{"steam.exe -shutdown", "steam.exe"}));
    EXPECT_EQ(record(a)->phase, core::ModCheckPhase::Done);
    expect_flags_clear(a);
  }
}

TEST(RedownloadMod, ARemovalAndAStartFailingAreBothLoggedAndTheRemovalAnswered) {
  ActionsFixture a;
  with_mods(a);
  // An id from the server's list that is no Workshop id never reaches a folder.
  a.s.f.state([](CoordinatorState& s) {
    // Readiness and the record both carry the odd id, so the command passes its checks and is
    // stopped at the removal itself.
    evaluation_area(s).readiness->mods[0].id = "../11";
    mods_area(s).mod_files_check =
        ModFilesCheck{"eu-1", "../11", "1", {}, core::ModCheckPhase::Done};
  });
  // A real folder for 11 gives a removal that went wrong something to delete, which the
  // expectation on the folder below would show.
  a.write_pbo("11", "a.pbo", "alpha");
  a.s.running({"explorer.exe"});
  a.starts_fail("access denied");

  const ActionResult result = a.run(runtime::redownload_mod(a.c(), "../11"));

  EXPECT_EQ(result, std::unexpected(failed(core::Action::RedownloadMod, "not a Workshop id")));
  // The failed removal does not keep Steam from being started, hence two lines in this order. The
  // answer can carry one problem and takes the first.
  EXPECT_EQ(a.new_lines(), (std::vector<std::string>{"RedownloadMod failed: not a Workshop id",
                                                     "RedownloadMod failed: access denied"}));
  EXPECT_TRUE(a.item_folder_exists("11"));
  EXPECT_EQ(a.phase(), core::kSteamPhaseStarted);
  EXPECT_EQ(record(a)->phase, core::ModCheckPhase::Done);
  expect_flags_clear(a);
}

// Each row spoils a repair that would be accepted. Apart from the answer and, for some, one log
// line, nothing may change: no program spawned, no snapshot, the record as it was.
TEST(RedownloadMod, RefusalsChangeNothing) {
  struct Row {
    std::string name;
    std::function<void(ActionsFixture&)> setup;
    core::Problem answer;
  };
  const auto running = core::Problem{core::Problem::Running{}};
  const auto not_looked = failed(core::Action::RedownloadMod, "the mod's files were not looked at");
  const std::vector<Row> rows = {
      {"no process list", [](ActionsFixture& a) { a.s.no_process_list(); },
       failed(core::Action::RedownloadMod, "the process list could not be read")},
      {"game in the list", [](ActionsFixture& a) { a.s.running({"DAYZ_X64.EXE"}); }, running},
      {"starter in the list", [](ActionsFixture& a) { a.s.running({"DayZ_BE.exe"}); }, running},
      {"game flag",
       [](ActionsFixture& a) {
         a.s.f.state([](CoordinatorState& s) { game_area(s).game_running = true; });
       },
       running},
      {"launch pending",
       [](ActionsFixture& a) {
         a.s.f.state(
             [](CoordinatorState& s) { game_area(s).pending_launch = runtime::PendingLaunch{}; });
       },
       running},
      {"update installing",
       [](ActionsFixture& a) {
         a.s.f.state([](CoordinatorState& s) { updates_area(s).update_installing = true; });
       },
       core::Problem{core::Problem::LauncherUpdating{}}},
      {"no server",
       [](ActionsFixture& a) {
         a.s.f.state([](CoordinatorState& s) { server_list_area(s).servers.clear(); });
       },
       failed(core::Action::RedownloadMod, "no server selected")},
      {"not a mod",
       [](ActionsFixture& a) {
         a.s.f.state([](CoordinatorState& s) {
           // The first entry is mod 11, the one the repair is asked for.
           evaluation_area(s).readiness->mods.erase(evaluation_area(s).readiness->mods.begin());
         });
       },
       failed(core::Action::RedownloadMod, "not a mod of the selected server")},
      {"no game",
       [](ActionsFixture& a) {
         a.s.f.state([](CoordinatorState& s) { evaluation_area(s).game_install.reset(); });
       },
       failed(core::Action::RedownloadMod, "game not found")},
      {"no check",
       [](ActionsFixture& a) {
         a.s.f.state([](CoordinatorState& s) { mods_area(s).mod_files_check.reset(); });
       },
       not_looked},
      {"check of an older version",
       [](ActionsFixture& a) {
         a.s.f.state(
             [](CoordinatorState& s) { mods_area(s).mod_files_check->local_version = "0"; });
       },
       not_looked},
      {"check still running",
       [](ActionsFixture& a) {
         a.s.f.state([](CoordinatorState& s) {
           mods_area(s).mod_files_check->phase = core::ModCheckPhase::Checking;
         });
       },
       not_looked},
      {"checkup of another server",
       [](ActionsFixture& a) {
         a.s.f.state([](CoordinatorState& s) {
           // The record is removed so that the checkup alone could justify the repair, and it
           // belongs to a server that is not selected.
           mods_area(s).mod_files_check.reset();
           network_area(s).checkup = damaged_by_checkup("eu-2");
         });
       },
       not_looked},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ActionsFixture a;
    checked_and_damaged(a);
    row.setup(a);
    // Taken after the setup, because some rows change or remove the record themselves.
    const auto check_before = record(a);
    a.mark_snapshots();
    EXPECT_EQ(a.run(runtime::redownload_mod(a.c(), "11")), std::unexpected(row.answer));
    EXPECT_TRUE(a.s.spawned_args().empty());
    EXPECT_EQ(key(record(a)), key(check_before));
    EXPECT_EQ(a.new_snapshots(), 0U);
    // Null for Running and LauncherUpdating, which are answered without a log line. Only an
    // ActionFailed is logged, with its detail.
    const auto* failure = std::get_if<core::Problem::ActionFailed>(&row.answer.value);
    EXPECT_EQ(a.new_lines(),
              failure ? std::vector<std::string>{"RedownloadMod failed: " + failure->detail}
                      : std::vector<std::string>{});
    expect_flags_clear(a);
  }
}

TEST(RedownloadMod, NoSteamFolderAnswersUnloggedAndPutsTheCheckBack) {
  ActionsFixture a;
  checked_and_damaged(a);
  // With steam.exe gone there is nothing to spawn, not even the shutdown, although the process
  // list shows Steam running.
  std::filesystem::remove(a.s.steam_dir() / "steam.exe");
  EXPECT_EQ(a.run(runtime::redownload_mod(a.c(), "11")),
            std::unexpected(core::Problem{core::Problem::SteamNotFound{}}));
  EXPECT_TRUE(a.s.spawned_args().empty());
  EXPECT_TRUE(a.new_lines().empty());
  EXPECT_EQ(record(a)->phase, core::ModCheckPhase::Done);
  expect_flags_clear(a);
}

TEST(RedownloadMod, AcceptedThroughTheCheckupLeavesAnotherModsCheckUntilSuccess) {
  ActionsFixture a;
  checked_and_damaged(a);
  // The record belongs to mod 12, so the repair of 11 has to rest on the checkup's finding.
  const ModFilesCheck other{"eu-1", "12", "1", {}, core::ModCheckPhase::Done};
  a.s.f.state([&](CoordinatorState& s) {
    mods_area(s).mod_files_check = other;
    network_area(s).checkup = damaged_by_checkup("eu-1");
  });
  a.s.running({"explorer.exe"});
  auto finished = a.start(runtime::redownload_mod(a.c(), "11"));
  a.s.f.rt.drain();
  ASSERT_TRUE(a.s.f.rt.pool.run_next());
  a.s.f.rt.drain();
  // The repair is under way by now, but it must not mark another mod's record as Redownloading.
  EXPECT_EQ(key(record(a)), key(other));
  a.s.settle_until(finished);
  EXPECT_TRUE(finished->value->has_value());
  // Success clears the record even though it was about mod 12.
  EXPECT_FALSE(record(a).has_value());
}

TEST(RedownloadMod, AStartSteamSentMeanwhileWaitsAndFindsTheFlagsCleared) {
  ActionsFixture a;
  checked_and_damaged(a);
  a.s.running({"explorer.exe"});
  auto repair = a.start(runtime::redownload_mod(a.c(), "11"));
  a.s.f.rt.drain();
  // Sent while the repair still waits for its first process list, so the two commands overlap.
  auto start = a.start(runtime::start_steam(a.c()));
  a.s.settle_until(repair);
  a.s.settle_until(start);
  EXPECT_TRUE(repair->value->has_value());
  EXPECT_TRUE(start->value->has_value()) << "not refused for a removal that has ended";
  // One start from the repair and one from the command that waited for it. Had the second looked
  // at the removal flag before its wait and not after, it could have been refused.
  EXPECT_EQ(a.s.spawned_args(), (std::vector<std::string>{"steam.exe", "steam.exe"}));
}

}  // namespace
}  // namespace kovra::test
