/*
 * Calls the functions that record a check's outcome and pick a version for automatic install
 * directly on a coordinator's state, with no updater or coroutine in between. record_update_check
 * gives back the error text of a failed check and nothing otherwise, while its effect is read from
 * the log and the update area. The calls in a test build on each other, since what is logged or
 * kept depends on the outcome recorded before.
 */
#include "runtime/actions/update_port.h"

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/updates_state.h"
#include "tests/runtime/coordinator/log_filter.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using test::CoordinatorFixture;

UpdateCheckOutcome found(std::string version) {
  return std::optional<std::string>(std::move(version));
}
// An empty optional inside a successful outcome: the check worked and there is no update. That is
// not the same as failed(), which carries an error text.
UpdateCheckOutcome nothing_found() {
  return std::optional<std::string>();
}
UpdateCheckOutcome failed(std::string text) {
  return std::unexpected(std::move(text));
}

// Leaves out the coordinator's other log lines, so the tests can compare whole lists.
std::vector<std::string> update_lines(const CoordinatorFixture& f) {
  return test::lines_starting_with(f, {"launcher update:"});
}

// Six outcomes give four lines. The first "none" is logged although no version was known before,
// the repeats are silent, and 0.1.6 is announced a second time because a failure came in between.
TEST(UpdateState, LinesOnlyForChangesAndAfterAFailure) {
  CoordinatorFixture f;
  f.create();
  const UpdatePort c = f.shared();

  EXPECT_EQ(record_update_check(c, nothing_found()), std::nullopt);
  EXPECT_EQ(record_update_check(c, nothing_found()), std::nullopt);
  EXPECT_EQ(record_update_check(c, found("0.1.6")), std::nullopt);
  EXPECT_EQ(record_update_check(c, found("0.1.6")), std::nullopt);
  EXPECT_EQ(record_update_check(c, failed("timed out")), "timed out");
  EXPECT_EQ(record_update_check(c, found("0.1.6")), std::nullopt);

  EXPECT_EQ(update_lines(f), (std::vector<std::string>{
                                 "launcher update: none",
                                 "launcher update: 0.1.6 available",
                                 "launcher update: check failed: timed out",
                                 "launcher update: 0.1.6 available",
                             }));
}

TEST(UpdateState, FailedCheckKeepsTheVersionFoundBefore) {
  CoordinatorFixture f;
  f.create();
  const UpdatePort c = f.shared();
  (void)record_update_check(c, found("0.1.6"));
  // Moves the wall clock so that a failed check which renewed update_checked_at would show: the
  // time must stay at kStartUnix, not become kStartUnix + 50.
  f.rt.wall.set_unix_seconds(CoordinatorFixture::kStartUnix + 50);
  EXPECT_EQ(record_update_check(c, failed("HTTP 500")), "HTTP 500");

  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(updates_area(s).available_update, "0.1.6");
    EXPECT_EQ(updates_area(s).update_checked_at,
              static_cast<std::uint64_t>(CoordinatorFixture::kStartUnix));
    EXPECT_FALSE(updates_area(s).update_checked);
    EXPECT_TRUE(updates_area(s).update_check_failed);
  });

  // A successful check that finds nothing does both things the failure did not: it clears the
  // version and sets the time.
  f.rt.wall.set_unix_seconds(CoordinatorFixture::kStartUnix + 90);
  (void)record_update_check(c, nothing_found());
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(updates_area(s).available_update, std::nullopt);
    EXPECT_EQ(updates_area(s).update_checked_at,
              static_cast<std::uint64_t>(CoordinatorFixture::kStartUnix + 90));
    EXPECT_TRUE(updates_area(s).update_checked);
    EXPECT_FALSE(updates_area(s).update_check_failed);
  });
}

// Forgetting the attempt lets the same version become an automatic candidate again, so it must not
// happen while that version is being installed.
TEST(UpdateState, CheckForgetsTheAttemptOnlyWhileNothingInstalls) {
  CoordinatorFixture f;
  f.create();
  const UpdatePort c = f.shared();
  f.state([](CoordinatorState& s) {
    updates_area(s).attempted_update = "0.1.6";
    updates_area(s).update_installing = true;
  });
  (void)record_update_check(c, found("0.1.6"));
  f.state([](const CoordinatorState& s) { EXPECT_EQ(updates_area(s).attempted_update, "0.1.6"); });

  f.state([](CoordinatorState& s) { updates_area(s).update_installing = false; });
  (void)record_update_check(c, found("0.1.6"));
  f.state(
      [](const CoordinatorState& s) { EXPECT_EQ(updates_area(s).attempted_update, std::nullopt); });
}

TEST(UpdateState, AutomaticCandidate) {
  // Apart from want, the defaults describe a state in which 0.1.6 is a candidate. Most rows change
  // one field to show that it alone rules the version out; an empty want means no candidate.
  struct Case {
    const char* name;
    bool auto_update = true;
    bool launch_pending = false;
    bool installing = false;
    std::optional<std::string> available = "0.1.6";
    std::optional<std::string> attempted = std::nullopt;
    std::optional<std::string> want = std::nullopt;
  };
  const Case cases[] = {
      {.name = "offered", .want = "0.1.6"},
      {.name = "setting off", .auto_update = false},
      {.name = "launch pending", .launch_pending = true},
      {.name = "installing", .installing = true},
      {.name = "nothing available", .available = std::nullopt},
      {.name = "already tried", .attempted = "0.1.6"},
      {.name = "another tried before", .attempted = "0.1.5", .want = "0.1.6"},
  };
  CoordinatorFixture f;
  f.create();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The cases share one coordinator, so every field is written each time, and an earlier pending
    // launch is reset, to keep one case from leaking into the next.
    f.state([&](CoordinatorState& s) {
      settings_area(s).auto_update = k.auto_update;
      game_area(s).pending_launch.reset();
      if (k.launch_pending) {
        game_area(s).pending_launch.emplace();
      }
      updates_area(s).update_installing = k.installing;
      updates_area(s).available_update = k.available;
      updates_area(s).attempted_update = k.attempted;
      EXPECT_EQ(auto_install_candidate(UpdateAreas::of(s)), k.want);
    });
    // Called once f.state has returned, and takes the port instead of the areas. It must agree
    // with the call above but answers just whether there is a candidate.
    EXPECT_EQ(auto_install_candidate_locked(f.shared()), k.want.has_value());
  }
}

}  // namespace
}  // namespace kovra::runtime
