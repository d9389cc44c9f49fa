/*
 * Drives download_mods from its refusals through the consent save to the start of the helper that
 * asks Steam for missing mods. The tests prepare a coordinator that would accept, spoil a
 * condition or two, and look at the answer, the log, the number of helper starts and the settings
 * file. The count in mods_tasks_running guards the start of a request: a command raises it while
 * inside and has to bring it back down after success, failure or cancellation. The conditions are
 * checked again after the save, because the state can change while it waits.
 */
#include "runtime/actions/mods_download.h"

#include "core/records/settings.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/actions/actions_fixture.h"

#include <gtest/gtest.h>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <string>

namespace kovra::test {
namespace {

using runtime::ActionResult;
using runtime::CoordinatorState;

// "eu-1" selected, mods 11 and 12 missing, the helper able to start.
void ready_to_ask(ActionsFixture& a) {
  a.create();
  a.helper_starts();
  a.put_install();
  a.s.f.state([](CoordinatorState& s) {
    evaluation_area(s).readiness = SteamTasksFixture::missing({"11", "12"});
    // Consent is given here so that a command goes straight to the request. Tests about the save
    // take it back first.
    settings_area(s).mods_consent = true;
  });
}

TEST(DownloadMods, AsksSteamForTheMissingMods) {
  ActionsFixture a;
  ready_to_ask(a);
  a.mark_log();
  EXPECT_TRUE(a.run(runtime::download_mods(a.c())).has_value());
  EXPECT_EQ(a.helper_start_count(), 1);
  EXPECT_EQ(a.new_lines(), std::vector<std::string>{"asking Steam for 2 mod(s)"});
  EXPECT_FALSE(a.s.f.exists("settings.json")) << "consent given already: no save";
  // The count covers only the starting of a request. It is 0 again once the command has answered,
  // while the job itself goes on and shows as running in the snapshot.
  EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return mods_area(s).mods_tasks_running; }),
            0U);
  EXPECT_TRUE(a.s.f.last_snapshot().body.mods_job.running);
}

// Several rows break two conditions at once, and the expected answer tells which is checked first:
// support and the Steam folder before a running game, and both support and a running game before
// an empty list of mods.
TEST(DownloadMods, RefusalsInTheirOrder) {
  struct Row {
    std::string name;
    std::function<void(CoordinatorState&)> change;
    core::Problem answer;
    bool logged;
  };
  const auto nothing = failed(core::Action::DownloadMods, "nothing to download");
  const std::vector<Row> rows = {
      {"unsupported and the game running",
       [](CoordinatorState& s) {
         evaluation_area(s).steam_api_present = false;
         game_area(s).game_running = true;
       },
       failed(core::Action::DownloadMods, "not available here"), true},
      {"no Steam folder and the game running",
       [](CoordinatorState& s) {
         evaluation_area(s).steam_not_found = true;
         game_area(s).game_running = true;
       },
       failed(core::Action::DownloadMods, "Steam not found"), true},
      {"no Steam folder though its client library was found before",
       [](CoordinatorState& s) { evaluation_area(s).steam_not_found = true; },
       failed(core::Action::DownloadMods, "Steam not found"), true},
      {"Steam refused for good and nothing missing",
       [](CoordinatorState& s) {
         // This mark comes from the backoff record, while the first row clears steam_api_present.
         // Both lead to the same "not available here".
         mods_area(s).mods_backoff.unsupported = true;
         evaluation_area(s).readiness->mods.clear();
       },
       failed(core::Action::DownloadMods, "not available here"), true},
      {"the game running and nothing missing",
       [](CoordinatorState& s) {
         game_area(s).game_running = true;
         evaluation_area(s).readiness.reset();
       },
       core::Problem{core::Problem::Running{}}, false},
      {"a launch pending",
       [](CoordinatorState& s) { game_area(s).pending_launch = runtime::PendingLaunch{}; },
       core::Problem{core::Problem::Running{}}, false},
      {"no readiness", [](CoordinatorState& s) { evaluation_area(s).readiness.reset(); }, nothing,
       true},
      {"readiness of another server",
       [](CoordinatorState& s) { evaluation_area(s).readiness->server_id = "eu-2"; }, nothing,
       true},
      {"every mod ready",
       [](CoordinatorState& s) {
         for (auto& mod : evaluation_area(s).readiness->mods) {
           mod.state = core::ModState::Ready;
         }
       },
       nothing, true},
      {"no server listed", [](CoordinatorState& s) { server_list_area(s).servers.clear(); },
       nothing, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ActionsFixture a;
    ready_to_ask(a);
    a.s.f.state([&](CoordinatorState& s) {
      // With consent missing, a command that got past the checks would write settings.json. Its
      // absence below shows that the checks come before the save.
      settings_area(s).mods_consent = false;
      row.change(s);
    });
    a.mark_log();
    EXPECT_EQ(a.run(runtime::download_mods(a.c())), std::unexpected(row.answer));
    EXPECT_EQ(a.helper_start_count(), 0);
    EXPECT_FALSE(a.s.f.exists("settings.json")) << "no consent saved before the checks pass";
    // Null for the Running rows. It is read only where logged is true, so a row with logged set
    // has to carry an ActionFailed.
    const auto* problem = std::get_if<core::Problem::ActionFailed>(&row.answer.value);
    EXPECT_EQ(a.new_lines(),
              row.logged ? std::vector<std::string>{"DownloadMods failed: " + problem->detail}
                         : std::vector<std::string>{});
  }
}

TEST(DownloadMods, TheFirstServerCountsAsSelectedWhenNoneIsStored) {
  ActionsFixture a;
  ready_to_ask(a);
  // With no stored id the first listed server, "eu-1", is used, and the readiness prepared for it
  // still fits.
  a.s.f.state([](CoordinatorState& s) { settings_area(s).server_id.reset(); });
  EXPECT_TRUE(a.run(runtime::download_mods(a.c())).has_value());
  EXPECT_EQ(a.helper_start_count(), 1);
}

TEST(DownloadMods, ConsentIsSavedAndShownBeforeSteamIsAsked) {
  ActionsFixture a;
  ready_to_ask(a);
  a.s.f.state([](CoordinatorState& s) { settings_area(s).mods_consent = false; });
  EXPECT_TRUE(a.run(runtime::download_mods(a.c())).has_value());
  EXPECT_NE(a.settings_file().find("\"mods_consent\": true"), std::string::npos);
  const auto& shown = a.s.f.snapshots();
  // Finds the earliest snapshot with the consent. If the request had begun before that one was
  // published, its mods_job would already be running.
  const auto consent = std::ranges::find_if(
      shown, [](const core::Snapshot& s) { return s.body.settings.mods_consent; });
  ASSERT_NE(consent, shown.end());
  EXPECT_FALSE(consent->body.mods_job.running) << "the consent is shown before the request";
  EXPECT_EQ(a.helper_start_count(), 1);
}

TEST(DownloadMods, AFailedConsentSaveAsksNothing) {
  ActionsFixture a;
  ready_to_ask(a);
  a.s.f.state([](CoordinatorState& s) { settings_area(s).mods_consent = false; });
  a.refuse_settings_writes();
  const ActionResult result = a.run(runtime::download_mods(a.c()));
  ASSERT_FALSE(result.has_value());
  // The problem names SaveSettings and not DownloadMods: the failed save's own answer is passed
  // on.
  EXPECT_TRUE(std::get<core::Problem::ActionFailed>(result.error().value).action ==
              core::Action::SaveSettings);
  // The consent must not stay in state when it could not be written.
  EXPECT_FALSE(
      a.s.f.state([](const CoordinatorState& s) { return settings_area(s).mods_consent; }));
  EXPECT_EQ(a.helper_start_count(), 0);
}

TEST(DownloadMods, TheStateChangedDuringTheConsentSave) {
  ActionsFixture a;
  ready_to_ask(a);
  a.s.f.state([](CoordinatorState& s) { settings_area(s).mods_consent = false; });
  auto finished = a.start(runtime::download_mods(a.c()));
  a.s.f.rt.drain();  // the save's job waits on the pool
  // The first checks have passed by now, so only a second look after the save can notice the game.
  a.s.f.state([](CoordinatorState& s) { game_area(s).game_running = true; });
  a.s.settle_until(finished);
  EXPECT_EQ(*finished->value, std::unexpected(core::Problem{core::Problem::Running{}}));
  EXPECT_TRUE(a.s.f.state([](const CoordinatorState& s) { return settings_area(s).mods_consent; }))
      << "a consent saved before a later failure stays";
  EXPECT_EQ(a.helper_start_count(), 0);
}

TEST(DownloadMods, ARequestThatCoversTheModsIsLeftAlone) {
  ActionsFixture a;
  ready_to_ask(a);
  ASSERT_TRUE(a.run(runtime::download_mods(a.c())).has_value());
  a.mark_log();
  // Still the same two mods, 11 and 12, so the running request covers them and the command answers
  // success without a new start or a log line.
  EXPECT_TRUE(a.run(runtime::download_mods(a.c())).has_value());
  EXPECT_EQ(a.helper_start_count(), 1);
  EXPECT_TRUE(a.new_lines().empty());

  // A further mod missing now: a new request replaces the old one.
  a.s.f.state([](CoordinatorState& s) {
    // The running request was made for 11 and 12 and does not cover 13, so the helper is started a
    // second time.
    evaluation_area(s).readiness->mods.push_back(
        SteamTasksFixture::mod("13", core::ModState::Missing, {}));
  });
  EXPECT_TRUE(a.run(runtime::download_mods(a.c())).has_value());
  EXPECT_EQ(a.helper_start_count(), 2);
}

TEST(DownloadMods, OfTwoAtOnceOneStartsARequest) {
  ActionsFixture a;
  ready_to_ask(a);
  // Both are started before either is run to its end, so the second meets the first partway
  // through.
  auto first = a.start(runtime::download_mods(a.c()));
  auto second = a.start(runtime::download_mods(a.c()));
  a.s.settle_until(first);
  a.s.settle_until(second);
  EXPECT_TRUE(first->value->has_value());
  EXPECT_TRUE(second->value->has_value());
  EXPECT_EQ(a.helper_start_count(), 1);
  EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return mods_area(s).mods_tasks_running; }),
            0U);
}

TEST(DownloadMods, AnotherRequestBeingStartedAnswersNull) {
  ActionsFixture a;
  ready_to_ask(a);
  // Stands for a command that is inside the request at this moment.
  a.s.f.state([](CoordinatorState& s) { mods_area(s).mods_tasks_running = 1; });
  EXPECT_TRUE(a.run(runtime::download_mods(a.c())).has_value());
  // The answer is success although nothing was started, since the other command is taking care of
  // the request.
  EXPECT_EQ(a.helper_start_count(), 0);
  // Still 1: a command that did not raise the count must not lower it.
  EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return mods_area(s).mods_tasks_running; }),
            1U);
}

TEST(DownloadMods, ADroppedCommandLeavesTheCountAtZero) {
  ActionsFixture a;
  ready_to_ask(a);
  {
    // Held, so that the command waits inside the request with the count raised.
    auto held = a.c()->mods_lock.try_lock();
    asio::cancellation_signal cancel;
    // The command's answer is of no interest here, so it is detached. The slot is what lets the
    // signal reach it.
    asio::co_spawn(a.s.f.rt.io, runtime::download_mods(a.c()),
                   asio::bind_cancellation_slot(cancel.slot(), asio::detached));
    a.s.settle();
    // Shows that the command really waits with the count raised. Without this, the 0 at the end
    // would prove nothing.
    EXPECT_EQ(
        a.s.f.state([](const CoordinatorState& s) { return mods_area(s).mods_tasks_running; }), 1U);
    // Sent while the lock is still held, so the command ends in the line and has to lower the
    // count on its way out.
    cancel.emit(asio::cancellation_type::terminal);
    a.s.settle();
  }
  // The lock was released at the end of the block. Settling once more lets anything that still
  // waited for it run before the count is read.
  a.s.settle();
  EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return mods_area(s).mods_tasks_running; }),
            0U);
}

TEST(DownloadMods, AHelperThatDoesNotStartIsAnsweredWithItsText) {
  ActionsFixture a;
  ready_to_ask(a);
  // Takes back what helper_starts() prepared, so the request is reached and then fails at the
  // start of the helper.
  a.s.f.os.programs->on_start_piped = nullptr;
  a.mark_log();
  const ActionResult result = a.run(runtime::download_mods(a.c()));
  ASSERT_FALSE(result.has_value());
  const auto& failure = std::get<core::Problem::ActionFailed>(result.error().value);
  EXPECT_EQ(failure.action, core::Action::DownloadMods);
  // The log has its own wording in place of "DownloadMods failed:", with the same detail that the
  // answer carries.
  EXPECT_EQ(a.new_lines(),
            std::vector<std::string>{"Workshop helper did not start: " + failure.detail});
  EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return mods_area(s).mods_tasks_running; }),
            0U);
}

}  // namespace
}  // namespace kovra::test
