/*
 * Checks the decisions around mod downloads and Steam restarts on the coordinator's state, without
 * starting a child process. A test sets the state areas, calls one function and compares its
 * result with the state, the log and the last snapshot. The functions under test do more than
 * answer: a due request counts a task and marks the back-off record, and a restart offer logs and
 * publishes a warning. The table tests that share one fixture therefore put the fields they use
 * back before each case.
 */
#include "runtime/steam/mods_restart_ops.h"

#include "core/json/log_form.h"
#include "core/records/settings.h"
#include "core/snapshot/problem_json.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/coordinator/state/updates_state.h"
#include "tests/support/coordinator_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::ModState;
using core::ReadinessState;
using test::CoordinatorFixture;

struct Mod {
  std::string id;
  ModState state;
};

// Each mod's id also serves as its name, and its server version is "v-" with the id. The local
// version stays unset unless a test fills it in.
core::Readiness readiness(std::string server, ReadinessState state, std::vector<Mod> mods,
                          bool passport = true) {
  core::Readiness r;
  r.server_id = std::move(server);
  r.state = state;
  for (auto& m : mods) {
    core::ModEntry e;
    e.id = m.id;
    e.name = m.id;
    e.state = m.state;
    e.server = "v-" + m.id;
    r.mods.push_back(std::move(e));
  }
  if (passport) {
    r.passport = core::PassportState::Accepted{.revision = 1, .build = "1.27", .outdated = false};
  }
  return r;
}

// Builds the versions in the same form as readiness() does, so key "1" and mod "1" both carry
// "v-1". The two have to be changed together, or the keys would no longer match the mods.
core::ModKeyList keys(std::initializer_list<std::string> ids) {
  core::ModKeyList out;
  for (const auto& id : ids) {
    out.push_back(core::ModKey{id, "v-" + id});
  }
  return out;
}

// Servers "a" and "b", "a" chosen; Steam's library found; automatic downloads allowed.
class ModsOps : public ::testing::Test {
 protected:
  CoordinatorFixture f;

  void SetUp() override {
    // The files have to be in place before the coordinator is created, as it takes its settings
    // and servers from them. Restarts are switched on here for the offer tests, which turn this
    // off in one case.
    f.write("settings.json",
            R"({"server_id": "a", "auto_download_mods": true, "mods_consent": true,)"
            R"( "steam_restart_auto": true})");
    f.write("servers.json", R"({"servers": [{"id":"a","name":"A","host":"10.0.0.1","port":2302},)"
                            R"({"id":"b","name":"B","host":"10.0.0.2","port":2302}]})");
    f.create();
    // State can only be changed once the coordinator exists. The library flag and the game install
    // do not come from the two files, so they are set directly.
    f.state([](CoordinatorState& s) {
      evaluation_area(s).steam_api_present = true;
      evaluation_area(s).game_install = core::GameInstall{.library_dir = "lib",
                                                          .game_dir = "lib/dayz",
                                                          .state_flags = std::nullopt,
                                                          .bytes_to_download = 0,
                                                          .update_state = {}};
    });
  }

  Coordinator& c() { return f.coordinator(); }
  SteamPort port() { return f.shared(); }

  std::string problem_text(const core::Problem& p) { return core::log_form(p); }
};

TEST_F(ModsOps, DownloadModsFindsSomethingToDownloadOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::function<void(CoordinatorState&)> setup;
    // For a success this is the server with the ids to download, as in "a: 2"; otherwise it is the
    // log form of the problem.
    std::string want;
    // Whether the refusal adds a log line. An answer of Running adds none, and neither does a
    // success.
    bool logged;
  };
  const Case cases[] = {
      {"missing mods",
       [](CoordinatorState& s) {
         // One mod is missing and one is ready, which shows that only the missing one ends up in
         // the list.
         evaluation_area(s).readiness = readiness(
             "a", ReadinessState::ModsNotReady, {{"2", ModState::Missing}, {"1", ModState::Ready}});
       },
       "a: 2", false},
      {"no client library",
       [](CoordinatorState& s) { evaluation_area(s).steam_api_present = false; },
       "ActionFailed { action: DownloadMods, detail: \"not available here\" }", true},
      {"unsupported by Steam",
       [](CoordinatorState& s) { mods_area(s).mods_backoff.unsupported = true; },
       "ActionFailed { action: DownloadMods, detail: \"not available here\" }", true},
      {"no Steam folder",
       [](CoordinatorState& s) {
         // Both flags are set, and the more exact reason has to win: "Steam not found" instead of
         // "not available here".
         evaluation_area(s).steam_api_present = false;
         evaluation_area(s).steam_not_found = true;
       },
       "ActionFailed { action: DownloadMods, detail: \"Steam not found\" }", true},
      {"game running", [](CoordinatorState& s) { game_area(s).game_running = true; }, "Running",
       false},
      {"launch pending", [](CoordinatorState& s) { game_area(s).pending_launch.emplace(); },
       "Running", false},
      {"readiness of another server",
       [](CoordinatorState& s) {
         evaluation_area(s).readiness =
             readiness("b", ReadinessState::ModsNotReady, {{"2", ModState::Missing}});
       },
       "ActionFailed { action: DownloadMods, detail: \"nothing to download\" }", true},
      {"everything ready",
       [](CoordinatorState& s) {
         evaluation_area(s).readiness =
             readiness("a", ReadinessState::Ready, {{"1", ModState::Ready}});
       },
       "ActionFailed { action: DownloadMods, detail: \"nothing to download\" }", true},
      {"no server", [](CoordinatorState& s) { server_list_area(s).servers.clear(); },
       "ActionFailed { action: DownloadMods, detail: \"nothing to download\" }", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A new fixture for each case, since the setups are not undone.
    CoordinatorFixture g;
    // No settings file names a server here; with "a" the only one listed, the check still works on
    // "a".
    g.write("servers.json",
            R"({"servers": [{"id":"a","name":"A","host":"10.0.0.1","port":2302}]})");
    g.create();
    // Creating the coordinator may log lines of its own, so only the growth from here on is
    // compared.
    const auto lines_before = g.log_lines().size();
    const auto result = g.state([&](CoordinatorState& s) {
      // The good state is set first so that a case's setup can take it away again. The check runs
      // in the same state access, because the areas passed to it refer to that state.
      evaluation_area(s).steam_api_present = true;
      k.setup(s);
      return check_mods_download(SteamPort(g.shared()), SteamAreas::of(s));
    });
    if (result) {
      std::string text = result->first + ":";
      for (const auto& m : result->second) {
        text += " " + m.id;
      }
      EXPECT_EQ(text, k.want);
    } else {
      EXPECT_EQ(problem_text(result.error()), k.want);
    }
    const auto lines = g.log_lines();
    ASSERT_EQ(lines.size(), lines_before + (k.logged ? 1 : 0));
    if (k.logged) {
      EXPECT_TRUE(lines.back().starts_with("DownloadMods failed: ")) << lines.back();
    }
  }
}

TEST_F(ModsOps, SelectedServerModLooksInTheSelectedServersReadiness) {
  // Puts either outcome into one text: server, state and local version, such as "a ready v-1", or
  // the problem. A mod without a local version would show "-".
  const auto look = [&](std::string_view mod, core::Action action) {
    return f.state([&](CoordinatorState& s) {
      auto r = selected_server_mod(port(), SteamAreas::of(s), mod, action);
      return r ? fmt::format("{} {} {}", r->server_id, r->state == ModState::Ready ? "ready" : "?",
                             r->local.value_or("-"))
               : problem_text(r.error());
    });
  };
  f.state([](CoordinatorState& s) {
    evaluation_area(s).readiness = readiness("a", ReadinessState::Ready, {{"1", ModState::Ready}});
    evaluation_area(s).readiness->mods[0].local = "v-1";
  });
  EXPECT_EQ(look("1", core::Action::CheckModFiles), "a ready v-1");
  // The action does not affect the search; it names what failed, in the answer and in the log
  // line.
  EXPECT_EQ(look("2", core::Action::RedownloadMod),
            "ActionFailed { action: RedownloadMod, detail: \"not a mod of the selected server\" }");
  EXPECT_TRUE(f.logged("RedownloadMod failed: not a mod of the selected server"));

  // The mod is still in the list, but the list now belongs to another server than the selected
  // one, so it must not be found.
  f.state([](CoordinatorState& s) { evaluation_area(s).readiness->server_id = "b"; });
  EXPECT_EQ(look("1", core::Action::CheckModFiles),
            "ActionFailed { action: CheckModFiles, detail: \"not a mod of the selected server\" }");

  // With no server left the answer changes to "no server selected", although readiness still holds
  // the mod for "b". The missing server is reported ahead of the missing mod.
  f.state([](CoordinatorState& s) { server_list_area(s).servers.clear(); });
  EXPECT_EQ(look("1", core::Action::CheckModFiles),
            "ActionFailed { action: CheckModFiles, detail: \"no server selected\" }");
  EXPECT_TRUE(f.logged("CheckModFiles failed: no server selected"));
}

TEST(ModFileChecks, CheckedEntryOnlyWhileItStillDescribesTheMod) {
  // The entry that does match; each case changes one thing about it or about the version asked
  // for.
  const ModFilesCheck done{.server_id = "a",
                           .mod_id = "1",
                           .local_version = "v1",
                           .faults = {},
                           .phase = core::ModCheckPhase::Done};
  struct Case {
    const char* name;
    std::function<void(ModFilesCheck&)> change;
    // The version installed now, as the caller would pass it; it is compared with the one the
    // check was made for.
    std::optional<std::string> local;
    bool found;
  };
  // In the last case both versions are unset, and two unset versions count as equal: a check made
  // while the mod was absent still describes it as long as it is absent.
  const Case cases[] = {
      {"finished and current", [](ModFilesCheck&) {}, "v1", true},
      {"still checking", [](ModFilesCheck& c) { c.phase = core::ModCheckPhase::Checking; }, "v1",
       false},
      {"another server", [](ModFilesCheck& c) { c.server_id = "b"; }, "v1", false},
      {"another mod", [](ModFilesCheck& c) { c.mod_id = "2"; }, "v1", false},
      {"version moved on", [](ModFilesCheck&) {}, "v2", false},
      {"not installed either time", [](ModFilesCheck& c) { c.local_version.reset(); }, std::nullopt,
       true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Works on a copy so that a change does not carry over to the next case.
    std::optional<ModFilesCheck> check = done;
    k.change(*check);
    auto* entry = find_checked_mod_entry(check, "a", "1", k.local);
    EXPECT_EQ(entry != nullptr, k.found);
    if (entry != nullptr) {
      // The result points into the caller's own optional and is not a copy, so it is valid only as
      // long as that optional keeps its value.
      EXPECT_EQ(entry, &*check);
    }
  }
  std::optional<ModFilesCheck> none;
  EXPECT_EQ(find_checked_mod_entry(none, "a", "1", "v1"), nullptr);
}

TEST(ModFileChecks, CheckupFindingOfADamagedMod) {
  core::Checkup checkup;
  checkup.phase = core::CheckupPhase::Done;
  checkup.server_id = "a";
  // The finding names mod "1"; the checks below vary the mod, the server and the phase one at a
  // time around it.
  checkup.findings.emplace_back(core::Finding::ModDamaged{.id = "1", .name = "One"});
  const std::optional<core::Checkup> done = checkup;
  EXPECT_TRUE(last_check_has_mod(done, "a", "1"));
  EXPECT_FALSE(last_check_has_mod(done, "a", "2"));
  EXPECT_FALSE(last_check_has_mod(done, "b", "1"));
  EXPECT_FALSE(last_check_has_mod(std::nullopt, "a", "1"));
  // Findings of a checkup that is still running are not used, even though the matching one is
  // already there.
  checkup.phase = core::CheckupPhase::Running;
  EXPECT_FALSE(last_check_has_mod(checkup, "a", "1"));
  checkup.phase = core::CheckupPhase::Done;
  // A checkup without a server matches no server, so its finding does not count for "a".
  checkup.server_id.reset();
  EXPECT_FALSE(last_check_has_mod(checkup, "a", "1"));
}

TEST_F(ModsOps, AutomaticRequestIsCountedUntilItsTaskEnds) {
  f.state([](CoordinatorState& s) {
    evaluation_area(s).readiness =
        readiness("a", ReadinessState::ModsNotReady, {{"1", ModState::Missing}});
  });
  // The decision itself takes the count and marks the record, before any task exists. A second
  // decision made in between therefore sees that a request is under way.
  auto start = start_mods_download_task(f.shared(), "a", true, keys({"1"}));
  ASSERT_EQ(start.kind, ModsTaskStart::Kind::Request);
  EXPECT_EQ(start.server_id, "a");
  EXPECT_EQ(start.mods, keys({"1"}));
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(mods_area(s).mods_tasks_running, 1u);
    EXPECT_TRUE(mods_area(s).mods_backoff.in_flight);
  });

  // The same list again while the first is in flight: no second request.
  auto again = start_mods_download_task(f.shared(), "a", true, keys({"1"}));
  EXPECT_EQ(again.kind, ModsTaskStart::Kind::None);

  // The task ends: the count goes, and never below zero.
  auto moved = std::move(start.count);
  // Moving from an optional leaves it holding a moved-from value, so this reset destroys a real
  // object. It must not give the count back, since the moved one now owns it.
  start.count.reset();
  f.state([](const CoordinatorState& s) { EXPECT_EQ(mods_area(s).mods_tasks_running, 1u); });
  moved.reset();
  f.state([](CoordinatorState& s) {
    EXPECT_EQ(mods_area(s).mods_tasks_running, 0u);
    mods_area(s).mods_tasks_running = 0;
  });
  {
    // Nothing was counted for this one. Its end finds the count at 0 and has to leave it there; an
    // unsigned number would otherwise wrap round to a huge value.
    ModsTaskCount extra(f.shared());
  }
  f.state([](const CoordinatorState& s) { EXPECT_EQ(mods_area(s).mods_tasks_running, 0u); });
}

TEST_F(ModsOps, RequestNoLongerWantedIsStopped) {
  struct Case {
    const char* name;
    // The server of the request that is running; the decision below is made for "a".
    std::string running_for;
    bool missing;
    // The list due for an automatic request; empty when none is due.
    std::optional<core::ModKeyList> auto_list;
    bool game_running;
    ModsTaskStart::Kind want;
  };
  // A request for another server is stopped, or replaced when a new one can start. While the game
  // runs the due list cannot be asked for, so only the stop is left. For the same server it goes
  // on as long as something is missing.
  const Case cases[] = {
      {"another server, nothing due", "b", true, std::nullopt, false, ModsTaskStart::Kind::Stop},
      {"another server while the game runs", "b", true, keys({"1"}), true,
       ModsTaskStart::Kind::Stop},
      {"another server, a request due instead", "b", true, keys({"1"}), false,
       ModsTaskStart::Kind::Request},
      {"same server, nothing missing", "a", false, std::nullopt, false, ModsTaskStart::Kind::Stop},
      {"same server, still missing", "a", true, std::nullopt, false, ModsTaskStart::Kind::None},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    f.state([&](CoordinatorState& s) {
      // A case that ends in a request leaves the record in flight and a task counted, which would
      // hold back the cases after it.
      mods_area(s).mods_backoff = {};
      mods_area(s).mods_tasks_running = 0;
      game_area(s).game_running = k.game_running;
      mods_area(s).mods_request = ModsRequestRun{};
      mods_area(s).mods_request->server_id = k.running_for;
      // Mod 9 is not in the due list, so the running request does not cover what is asked for.
      mods_area(s).mods_request->mods = keys({"9"});
    });
    const auto start = start_mods_download_task(f.shared(), "a", k.missing, k.auto_list);
    EXPECT_EQ(start.kind, k.want);
  }
}

TEST_F(ModsOps, HelperStartsOnlyForTheSelectedServerWithEverythingNeeded) {
  // Rebuilds a state in which a request for 1 and 2 may start and is in flight. The change comes
  // last so that it can override what was set before it.
  const auto set = [&](std::function<void(CoordinatorState&)> change) {
    f.state([&](CoordinatorState& s) {
      evaluation_area(s).readiness = readiness(
          "a", ReadinessState::ModsNotReady, {{"1", ModState::Missing}, {"2", ModState::Missing}});
      mods_area(s).mods_request.reset();
      mods_area(s).mods_backoff = {};
      core::start_mods_request(mods_area(s).mods_backoff, "a", keys({"1", "2"}));
      evaluation_area(s).game_install = core::GameInstall{};
      steam_area(s).steam_restarting = false;
      change(s);
    });
  };
  const auto in_flight = [&] {
    return f.state([](const CoordinatorState& s) { return mods_area(s).mods_backoff.in_flight; });
  };

  set([](CoordinatorState&) {});
  EXPECT_TRUE(build_mods_request(port(), "a", keys({"1", "2"}), false, true));

  set([](CoordinatorState&) {});
  EXPECT_FALSE(build_mods_request(port(), "a", keys({"1"}), false, true));  // not covered
  EXPECT_TRUE(in_flight());  // the record is of another list: not this request's to release

  set([](CoordinatorState&) {});
  EXPECT_FALSE(build_mods_request(port(), "b", keys({"1", "2"}), false, true));  // not selected
  set([](CoordinatorState& s) { evaluation_area(s).game_install.reset(); });
  // A request that cannot start has to release the record. If it stayed in flight, the spawn
  // decision would keep answering that nothing is to be done.
  EXPECT_FALSE(build_mods_request(port(), "a", keys({"1", "2"}), false, true));
  EXPECT_FALSE(in_flight());
  set([](CoordinatorState& s) { steam_area(s).steam_restarting = true; });
  EXPECT_FALSE(build_mods_request(port(), "a", keys({"1", "2"}), false, true));
  EXPECT_FALSE(in_flight());

  // A running request that already asks for everything is kept; without the check it is replaced.
  const auto running = [](CoordinatorState& s) {
    // Puts a request for the same server and mods in place, but with the record not in flight. The
    // refusal that follows is expected to set it in flight again, because the running request does
    // the work.
    mods_area(s).mods_request = ModsRequestRun{};
    mods_area(s).mods_request->server_id = "a";
    mods_area(s).mods_request->mods = keys({"1", "2"});
    mods_area(s).mods_backoff.in_flight = false;
  };
  set(running);
  EXPECT_FALSE(build_mods_request(port(), "a", keys({"1", "2"}), false, true));
  EXPECT_TRUE(in_flight());
  set(running);
  // The last argument is the only difference from the call before: without the check for a
  // covering request a new one is built.
  EXPECT_TRUE(build_mods_request(port(), "a", keys({"1", "2"}), false, false));
}

TEST_F(ModsOps, RestartOfferWarnsThenRestartsOnceForAList) {
  const auto warning = [&] { return f.last_snapshot().body.steam_restart_warning; };
  // Counts the warnings in the log, so that a repeated offer which warned twice would show.
  const auto count = [&] {
    const auto lines = f.log_lines();
    return std::ranges::count(lines, std::string("Steam restart for mod updates: player warned"));
  };
  // The first offer only warns and returns nothing; the player gets 15 s before the restart is
  // handed out.
  EXPECT_EQ(offer_steam_restart(port(), keys({"1"}), true), std::nullopt);
  EXPECT_TRUE(warning());
  EXPECT_EQ(count(), 1);

  // The wait is measured from the warning: nothing at 14 s, the list at 15 s. The offer in between
  // neither warns again nor starts the wait over.
  f.rt.clock.advance(14s);
  EXPECT_EQ(offer_steam_restart(port(), keys({"1"}), true), std::nullopt);
  EXPECT_EQ(count(), 1);
  f.rt.clock.advance(1s);
  EXPECT_EQ(offer_steam_restart(port(), keys({"1"}), true), keys({"1"}));

  // The restart task consumes the decision; the same list is never offered again.
  f.state([](CoordinatorState& s) { steam_area(s).steam_restart_watch.pending.reset(); });
  // The state was changed directly, so the snapshot has to be published by hand for the warning to
  // go from it.
  publish_snapshot(c());
  // Even an hour later the list is remembered as handled. This keeps Steam from being restarted
  // again and again for an update that the restart did not bring.
  f.rt.clock.advance(3600s);
  EXPECT_EQ(offer_steam_restart(port(), keys({"1"}), true), std::nullopt);
  EXPECT_FALSE(warning());
  EXPECT_EQ(count(), 1);
}

TEST_F(ModsOps, BlockedOfferDropsTheWarning) {
  struct Case {
    const char* name;
    std::function<void(CoordinatorState&)> block;
    // Passed to the offer as an argument and not kept in the state, which is why its row leaves
    // the state unchanged.
    bool battleye_absent;
  };
  const auto no_change = [](CoordinatorState&) {};
  const Case cases[] = {
      {"window in the background", [](CoordinatorState& s) { game_area(s).window_focused = false; },
       true},
      {"BattlEye starter running", no_change, false},
      {"Steam restarting", [](CoordinatorState& s) { steam_area(s).steam_restarting = true; },
       true},
      {"update installing", [](CoordinatorState& s) { updates_area(s).update_installing = true; },
       true},
      {"launch pending", [](CoordinatorState& s) { game_area(s).pending_launch.emplace(); }, true},
      {"mods task running", [](CoordinatorState& s) { mods_area(s).mods_tasks_running = 1; }, true},
      {"setting off", [](CoordinatorState& s) { settings_area(s).steam_restart_auto = false; },
       true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Undoes the block of the row before. The watch is cleared as well, so that each row starts
    // with a first warning for the list and not in the middle of an earlier offer.
    f.state([](CoordinatorState& s) {
      steam_area(s).steam_restart_watch = {};
      game_area(s).window_focused = true;
      steam_area(s).steam_restarting = false;
      updates_area(s).update_installing = false;
      game_area(s).pending_launch.reset();
      mods_area(s).mods_tasks_running = 0;
      settings_area(s).steam_restart_auto = true;
    });
    (void)offer_steam_restart(port(), keys({"1"}), true);
    // The warning has to be up before the block, or its absence afterwards would prove nothing.
    ASSERT_TRUE(f.last_snapshot().body.steam_restart_warning);
    f.state(k.block);
    // The clock has not moved since the warning, so the empty answer alone would not show the
    // block; the warning being withdrawn does.
    EXPECT_EQ(offer_steam_restart(port(), keys({"1"}), k.battleye_absent), std::nullopt);
    EXPECT_FALSE(f.last_snapshot().body.steam_restart_warning);
  }
}

TEST(GameNotRunning, NeedsAProcessListWithoutTheGame) {
  using Names = std::vector<std::string>;
  // With no process list it is unknown whether the game runs, and that counts as a no. An empty
  // list is an answer and counts as a yes.
  EXPECT_FALSE(game_not_running(std::nullopt));
  EXPECT_TRUE(game_not_running(Names{}));
  EXPECT_TRUE(game_not_running(Names{"steam.exe", "explorer.exe"}));
  // Either of the two game processes is enough on its own, whatever else is in the list.
  EXPECT_FALSE(game_not_running(Names{"steam.exe", "dayz_x64.exe"}));
  EXPECT_FALSE(game_not_running(Names{"dayz_be.exe"}));
}

}  // namespace
}  // namespace kovra::runtime
