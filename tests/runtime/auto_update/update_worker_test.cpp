/*
 * Tests the worker that looks for launcher updates and installs them by itself. A round asks the
 * scripted updater when a check is due, then installs the found version if the setting is on, no
 * game runs and no launch is pending; it looks at the game and the launch again once it holds the
 * Steam process lock. The first tests cover the schedule on the manual clock, the later ones run
 * single rounds and read the log lines and the recorded install requests. Script entries and the
 * process list must be in place before the round that uses them.
 */
#include "runtime/auto_update/update_worker.h"

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/updates_state.h"
#include "runtime/run/loops.h"
#include "tests/runtime/actions/scripted_updater.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::CoordinatorFixture;
using test::ScriptedUpdater;

PendingLaunch pending_eu1_launch() {
  PendingLaunch launch;
  launch.server_id = "eu-1";
  return launch;
}

TEST(AutoUpdateWait, UntilTheNextCheckAtMostThirtySeconds) {
  const async::Clock::time_point now{std::chrono::hours(5)};
  struct Row {
    std::optional<async::Clock::time_point> next;
    async::Clock::duration wait;
  };
  // The wait is the distance to the next check, held between 0 and 30 s: no time set or a time
  // already past gives 0, 12 s ahead gives 12 s, and 6 h ahead gives 30 s.
  const std::vector<Row> rows = {
      {std::nullopt, 0s}, {now - 1s, 0s},   {now, 0s},
      {now + 12s, 12s},   {now + 30s, 30s}, {now + 6h, 30s},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(auto_update_wait(now, row.next), row.wait);
  }
}

class AutoUpdate : public ::testing::Test {
 protected:
  AutoUpdate() {
    f.config.updater = updater;
    f.os.processes->images = std::vector<std::string>{"explorer.exe"};
  }

  void settle() {
    do {
      // Drained handlers can post pool jobs and finished jobs can ready more handlers, so the two
      // alternate until a pass runs no job.
      f.rt.drain();
    } while (f.rt.pool.run_all() > 0);
  }
  void round() {
    // The coordinator comes in as a parameter, which the coroutine frame keeps; a capture would
    // sit in the lambda object, gone at the end of this statement. The added bool gives the test a
    // result to wait for.
    auto running = f.rt.start([](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
      co_await run_auto_update_round(std::move(c));
      co_return true;
    }(f.shared()));
    settle();
    ASSERT_TRUE(running->done());
  }
  void auto_update_on() {
    f.coordinator().with_state([](CoordinatorState& s) { settings_area(s).auto_update = true; });
  }

  // One round that finds 1.2.0 and waits for the Steam process lock, held by the test, while
  // `change` happens.
  void held_lock_round(const std::function<void()>& change) {
    updater->checks.push_back(std::optional<std::string>("1.2.0"));
    updater->installs.push_back(std::string());
    f.create();
    auto_update_on();
    (void)f.new_log_lines();
    // Taken before the round starts, so the round gets through its check and first look and then
    // parks; the waiter count below proves that change() runs between the two looks.
    auto held = f.coordinator().process_lock.try_lock();
    ASSERT_TRUE(held);
    auto running = f.rt.start([](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
      co_await run_auto_update_round(std::move(c));
      co_return true;
    }(f.shared()));
    settle();
    ASSERT_EQ(f.coordinator().process_lock.waiters(), 1u);
    change();
    held->unlock();
    settle();
    ASSERT_TRUE(running->done());
  }

  CoordinatorFixture f;
  std::shared_ptr<ScriptedUpdater> updater = std::make_shared<ScriptedUpdater>();
};

TEST_F(AutoUpdate, ChecksAtOnceThenAfterHalfAnHourOnFailureAndSixHoursOnAnAnswer) {
  // One entry for each of the three checks: a failure at the start, then two answers without a
  // version, 1800 s later and 21600 s after that.
  updater->checks.push_back(std::unexpected(std::string("HTTP 500")));
  updater->checks.push_back(std::optional<std::string>());
  updater->checks.push_back(std::optional<std::string>());
  auto& c = *f.create();
  f.start_run();
  settle();
  EXPECT_EQ(updater->checks_made, 1u);
  EXPECT_TRUE(f.logged("launcher update: check failed: HTTP 500"));
  // The failed check is not a command: no CheckUpdate line.
  EXPECT_FALSE(f.logged("CheckUpdate failed: HTTP 500"));
  // Stops one millisecond short of half an hour: rounds ran at 0, 30 and so on up to 1770 s, which
  // makes 60, and the one at 1800 s that checks again comes with the next step.
  f.rt.advance(1800s - 1ms);
  EXPECT_EQ(updater->checks_made, 1u);
  // The schedule is looked at every 30 s on the way.
  EXPECT_EQ(c.rounds(LoopId::AutoUpdate), 60u);
  f.rt.advance(1ms);
  EXPECT_EQ(updater->checks_made, 2u);
  EXPECT_TRUE(f.logged("launcher update: none"));
  f.rt.advance(21600s - 1ms);
  EXPECT_EQ(updater->checks_made, 2u);
  f.rt.advance(1ms);
  EXPECT_EQ(updater->checks_made, 3u);
  c.cancel.raise();
  settle();
  EXPECT_EQ(f.rt.clock.sleepers(), 0u);
}

TEST_F(AutoUpdate, ACheckTwelveSecondsAwayIsWaitedForExactly) {
  auto& c = *f.create();
  c.with_state(
      [&](CoordinatorState& s) { updates_area(s).next_update_check = c.clock().now() + 12s; });
  EXPECT_EQ(auto_update_pause(f.shared()), 12s);
  c.with_state(
      [&](CoordinatorState& s) { updates_area(s).next_update_check = c.clock().now() + 3h; });
  EXPECT_EQ(auto_update_pause(f.shared()), 30s);
}

TEST_F(AutoUpdate, NothingHappensWhileTheGameRunsThenTheUpdateInstallsByItself) {
  updater->checks.push_back(std::optional<std::string>("1.2.0"));
  updater->installs.push_back(std::string("the installer could not start"));
  f.create();
  auto_update_on();
  f.os.processes->images = std::vector<std::string>{"explorer.exe", "DayZ_BE.exe"};
  (void)f.new_log_lines();
  round();
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{"launcher update: 1.2.0 available"});
  round();
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_TRUE(updater->installs_asked.empty());

  // With the game gone, the version found two rounds earlier installs without another check; the
  // scripted text becomes the detail of the failure line.
  f.os.processes->images = std::vector<std::string>{"explorer.exe"};
  round();
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{
                "launcher update: downloading 1.2.0 (installs updates by itself)",
                "launcher update: installing 1.2.0",
                "launcher update: install failed: ActionFailed { action: UpdateLauncher, detail: "
                "\"the installer could not start\" }"}));
  EXPECT_EQ(updater->installs_asked, std::vector<std::string>{"1.2.0"});
  // Tried once: the failed version waits for the next check.
  round();
  EXPECT_EQ(updater->installs_asked.size(), 1u);
  EXPECT_TRUE(
      f.state([](const CoordinatorState& s) { return updates_area(s).update_install_failed; }));
}

TEST_F(AutoUpdate, NoInstallWhileAutomaticUpdatesAreOffOrAfterAFailedListing) {
  updater->checks.push_back(std::optional<std::string>("1.2.0"));
  f.create();
  round();
  EXPECT_TRUE(updater->installs_asked.empty());
  auto_update_on();
  // No list at all, which differs from a list without the game: the setting is on by now and 1.2.0
  // is known, yet an unknown process state must hold the install back.
  f.os.processes->images = std::optional<std::optional<std::vector<std::string>>>(std::nullopt);
  (void)f.new_log_lines();
  round();
  EXPECT_TRUE(updater->installs_asked.empty());
  EXPECT_TRUE(f.new_log_lines().empty());
}

// What changes between the look before the Steam process lock and the one under it.
TEST_F(AutoUpdate, GameStartingWhileWaitingForTheProcessLockStopsTheInstallWithALine) {
  held_lock_round(
      [&] { f.os.processes->images = std::vector<std::string>{"explorer.exe", "DayZ_x64.exe"}; });
  // The second look names what stopped it, because the version was still a candidate when the lock
  // came free.
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{"launcher update: 1.2.0 available",
                                      "launcher update: not installed: Running"}));
  EXPECT_TRUE(updater->installs_asked.empty());
}

TEST_F(AutoUpdate, LaunchPendingWhileWaitingForTheProcessLockCallsTheInstallOffSilently) {
  // A pending launch takes the version out of the candidates, which is looked at first.
  held_lock_round([&] {
    f.coordinator().with_state(
        [](CoordinatorState& s) { game_area(s).pending_launch = pending_eu1_launch(); });
  });
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{"launcher update: 1.2.0 available"});
  EXPECT_TRUE(updater->installs_asked.empty());
  // The round is called off under the lock, and the installing flag must not be left set.
  EXPECT_FALSE(
      f.state([](const CoordinatorState& s) { return updates_area(s).update_installing; }));
}

}  // namespace
}  // namespace kovra::runtime
