/*
 * Checks the helpers that log failed actions and build the matching problem, the repeat timer and
 * the reading of the wall clock. Each logging test first discards the lines written during
 * creation, then compares the full list, so extra or reordered lines fail too. The timer is a
 * plain function over a record owned by the caller, so its tests need no coordinator.
 */
#include "runtime/coordinator/action_failures.h"

#include "runtime/coordinator/coordinator.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

namespace kovra::runtime {
namespace {

using test::CoordinatorFixture;

TEST(ActionFailures, LogLineAndProblemCarryTheSameDetail) {
  struct Row {
    core::Action action;
    std::string detail;
    std::string line;
  };
  // Details are passed on unchanged: an empty one leaves the trailing space after the colon, and
  // surrounding spaces are not trimmed.
  const std::vector<Row> rows = {
      {core::Action::SaveSettings, "disk full", "SaveSettings failed: disk full"},
      {core::Action::StartSteam, "timed out", "StartSteam failed: timed out"},
      {core::Action::Launch, "", "Launch failed: "},
      {core::Action::SignOut, "  spaced  ", "SignOut failed:   spaced  "},
      {core::Action::CheckModFiles, "x", "CheckModFiles failed: x"},
  };
  // Both variants must give the same problem and the same lines, so the rows run once for each on
  // a fresh coordinator.
  for (const bool fixed : {false, true}) {
    CoordinatorFixture f;
    auto& c = *f.create();
    (void)f.new_log_lines();
    std::vector<std::string> expected;
    for (const auto& row : rows) {
      SCOPED_TRACE(row.line);
      const auto problem = fixed ? action_failed_static(c, row.action, row.detail)
                                 : action_failed(c, row.action, row.detail);
      const auto* failed = std::get_if<core::Problem::ActionFailed>(&problem.value);
      // get_if gives null when the problem holds another alternative, so this must be fatal before
      // the fields are read.
      ASSERT_NE(failed, nullptr);
      EXPECT_EQ(failed->action, row.action);
      EXPECT_EQ(failed->detail, row.detail);
      expected.push_back(row.line);
    }
    EXPECT_EQ(f.new_log_lines(), expected);
  }
}

TEST(ActionFailures, EveryActionHasItsLogName) {
  CoordinatorFixture f;
  auto& c = *f.create();
  (void)f.new_log_lines();
  // The position is the numeric value of the action: 0 is Launch and 19 is SignOut. A new action
  // needs its name here at the same place, or the names after it no longer match.
  const std::vector<std::string> names = {
      "Launch",        "StartSteam",      "RestartSteam",  "OpenWorkshop", "OpenConfig",
      "OpenLog",       "ValidateGame",    "OpenDownloads", "DownloadMods", "CheckModFiles",
      "RedownloadMod", "CheckConnection", "FixAsAdmin",    "SaveSettings", "UpdateLauncher",
      "CheckUpdate",   "OpenNews",        "OpenCommunity", "SignIn",       "SignOut"};
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    (void)action_failed_static(c, static_cast<core::Action>(i), "d");
    expected.push_back(names[i] + " failed: d");
  }
  EXPECT_EQ(f.new_log_lines(), expected);
}

TEST(ActionFailures, OwnedLineIsLoggedAsItIs) {
  CoordinatorFixture f;
  auto& c = *f.create();
  (void)f.new_log_lines();
  log_owned_line(c, "catalog: up to date with the CDN");
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{"catalog: up to date with the CDN"});
}

// The record remembers one key and when it was first seen. For "a", first seen at 100, the call at
// 130 gives 30 and the one at 170 gives 70, not 40. Another key starts over, and passing true
// clears the record, so "a" at 200 begins again at 0.
TEST(RepeatElapsed, CountsSecondsSinceTheKeyWasFirstSeenInARow) {
  RepeatRecord record;
  EXPECT_EQ(repeat_elapsed(record, "a", false, 100), 0u);
  EXPECT_EQ(repeat_elapsed(record, "a", false, 130), 30u);
  EXPECT_EQ(repeat_elapsed(record, "a", false, 170), 70u);
  EXPECT_EQ(repeat_elapsed(record, "b", false, 180), 0u);
  EXPECT_EQ(repeat_elapsed(record, "b", false, 185), 5u);
  EXPECT_EQ(repeat_elapsed(record, "b", true, 190), 0u);
  EXPECT_FALSE(record.key);
  EXPECT_EQ(repeat_elapsed(record, "a", false, 200), 0u);
  EXPECT_EQ(repeat_elapsed(record, "a", false, 210), 10u);
}

TEST(RepeatElapsed, ClockSetBackGivesZeroNotAWrappedValue) {
  RepeatRecord record;
  EXPECT_EQ(repeat_elapsed(record, "a", false, 1000), 0u);
  // 999 - 1000 would wrap in unsigned arithmetic, so the result is held at 0. The first sight
  // stays at 1000, which is why 1001 gives 1 and not 2.
  EXPECT_EQ(repeat_elapsed(record, "a", false, 999), 0u);
  EXPECT_EQ(repeat_elapsed(record, "a", false, 1001), 1u);  // still counted from the first sight
}

TEST(UnixSeconds, FollowsTheWallClockAndIsNoneBefore1970) {
  CoordinatorFixture f;
  auto& c = *f.create();
  EXPECT_EQ(unix_seconds(c), static_cast<std::uint64_t>(CoordinatorFixture::kStartUnix));
  // Times before 1970 have no unsigned value and give none; 0 itself is still a valid time.
  f.rt.wall.set_unix_seconds(-5);
  EXPECT_EQ(unix_seconds(c), std::nullopt);
  f.rt.wall.set_unix_seconds(0);
  EXPECT_EQ(unix_seconds(c), 0u);
}

}  // namespace
}  // namespace kovra::runtime
