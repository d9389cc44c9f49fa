#include "app/win32/view_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kovra::app {
namespace {

using namespace std::chrono_literals;

constexpr ViewFailure kEnded = ViewFailure::ProcessEnded;
constexpr ViewFailure kHung = ViewFailure::PageHung;

TEST(ViewRecoveryTest, AllowsTheLimitWithinTheSpanAndMoreOnlyAsTheOldOnesLeaveIt) {
  ViewRecovery recovery(3, 10min);
  const ViewRecovery::Clock::time_point start{};
  EXPECT_TRUE(recovery.allow(start, kEnded));
  EXPECT_TRUE(recovery.allow(start + 1min, kHung));
  EXPECT_TRUE(recovery.allow(start + 2min, kEnded));
  EXPECT_FALSE(recovery.allow(start + 3min, kEnded));
  // A refused one is not counted; the first leaves the span ten minutes after it.
  EXPECT_FALSE(recovery.allow(start + 10min - 1ns, kHung));
  EXPECT_TRUE(recovery.allow(start + 10min, kEnded));
  EXPECT_FALSE(recovery.allow(start + 10min, kEnded));
  EXPECT_TRUE(recovery.allow(start + 30min, kHung));
}

// The window's own bound: four failures within ten minutes end it, four eleven minutes apart do
// not, nor a fourth exactly ten minutes after the first.
TEST(ViewRecoveryTest, TheWindowsBoundIsThreeFailuresInTenMinutes) {
  const ViewRecovery::Clock::time_point start{};
  const struct {
    std::chrono::seconds apart;
    bool fourth;
  } cases[] = {{0min, false}, {3min, false}, {200s, true}, {11min, true}};
  for (const auto& [apart, fourth] : cases) {
    SCOPED_TRACE(apart.count());
    ViewRecovery recovery(kViewRecoveryLimit, kViewRecoverySpan);
    for (int failure = 0; failure < 3; ++failure)
      EXPECT_TRUE(recovery.allow(start + failure * apart, kEnded));
    EXPECT_EQ(recovery.allow(start + 3 * apart, kEnded), fourth);
  }
}

// What the failures that used up the bound were: those within the span and the refused one,
// not those that have left the span.
TEST(ViewRecoveryTest, TellsTheKindsOfTheFailuresWithinTheSpanTheRefusedOneAmongThem) {
  struct Failure {
    std::chrono::minutes at;
    ViewFailure failure;
  };
  const struct {
    const char* name;
    std::vector<Failure> failures;  // the last one refused
    RunningFailures seen;
  } cases[] = {
      {"processes that ended",
       {{0min, kEnded}, {1min, kEnded}, {2min, kEnded}, {3min, kEnded}},
       {.process_ended = true, .page_hung = false}},
      {"a page that hung through every new view",
       {{0min, kHung}, {2min, kHung}, {4min, kHung}, {6min, kHung}},
       {.process_ended = false, .page_hung = true}},
      {"hangs, then a process that ended",
       {{0min, kHung}, {2min, kHung}, {4min, kHung}, {6min, kEnded}},
       {.process_ended = true, .page_hung = true}},
      {"one process that ended among hangs",
       {{0min, kHung}, {2min, kEnded}, {4min, kHung}, {6min, kHung}},
       {.process_ended = true, .page_hung = true}},
      {"a process that ended before the span",
       {{0min, kEnded}, {11min, kHung}, {12min, kHung}, {13min, kHung}, {14min, kHung}},
       {.process_ended = false, .page_hung = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewRecovery recovery(kViewRecoveryLimit, kViewRecoverySpan);
    const ViewRecovery::Clock::time_point start{};
    for (std::size_t i = 0; i < c.failures.size(); ++i)
      EXPECT_EQ(recovery.allow(start + c.failures[i].at, c.failures[i].failure),
                i + 1 < c.failures.size())
          << i;
    EXPECT_EQ(recovery.recent(), c.seen);
  }
}

using Step = UnresponsiveEpisodes::Step;

struct Report {
  std::chrono::milliseconds at;
  Step step;
  bool answered_before = false;
};

// Reloaded once an episode after the span; still reported for the span after that reload, the view
// is made again, and the renderer of the new view starts an episode of its own.
TEST(UnresponsiveEpisodesTest, ThePageIsReloadedOnceAnEpisodeOnlyAfterTheSpan) {
  const struct {
    const char* name;
    std::vector<Report> reports;
  } cases[] = {
      {"reported for the span, then on for the span after the reload",
       {{0s, Step::Began},
        {15s, Step::Waiting},
        {30s - 1ms, Step::Waiting},
        {30s, Step::Reload},
        {45s, Step::Waiting},
        {60s - 1ms, Step::Waiting},
        {60s, Step::Rebuild},
        {75s, Step::Began},
        {90s, Step::Waiting},
        {105s, Step::Reload},
        {120s, Step::Waiting},
        {135s, Step::Rebuild}}},
      {"the span after the reload runs from the reload, not from the first report",
       {{0s, Step::Began},
        {25s, Step::Waiting},
        {50s, Step::Reload},
        {75s, Step::Waiting},
        {80s - 1ms, Step::Waiting},
        {80s, Step::Rebuild}}},
      {"the reports stopped after the reload: a new episode, reloaded before any new view",
       {{0s, Step::Began},
        {15s, Step::Waiting},
        {30s, Step::Reload},
        {55s + 1ms, Step::Began},
        {70s, Step::Waiting},
        {85s + 1ms, Step::Reload},
        {100s, Step::Waiting},
        {115s + 1ms, Step::Rebuild}}},
      {"late reports still within the quiet gap",
       {{0s, Step::Began}, {25s, Step::Waiting}, {50s, Step::Reload}}},
      {"the reports stopped for longer than the gap: a new episode",
       {{0s, Step::Began},
        {15s, Step::Waiting},
        {40s + 1ms, Step::Began},
        {55s, Step::Waiting},
        {70s + 1ms, Step::Reload}}},
      {"the page answered: a new episode",
       {{0s, Step::Began},
        {15s, Step::Waiting},
        {30s, Step::Began, true},
        {45s, Step::Waiting},
        {60s, Step::Reload}}},
      {"answered after its reload, a new episode reloads again",
       {{0s, Step::Began},
        {15s, Step::Waiting},
        {30s, Step::Reload},
        {31s, Step::Began, true},
        {46s, Step::Waiting},
        {61s, Step::Reload}}},
      {"answered after its reload, just before the view would have been made again",
       {{0s, Step::Began},
        {15s, Step::Waiting},
        {30s, Step::Reload},
        {45s, Step::Waiting},
        {60s, Step::Began, true},
        {75s, Step::Waiting},
        {90s, Step::Reload}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnresponsiveEpisodes episodes(kUnresponsiveSpan, kUnresponsiveQuiet);
    for (const Report& report : c.reports) {
      if (report.answered_before)
        episodes.answered();
      EXPECT_EQ(episodes.report(UnresponsiveEpisodes::Clock::time_point(report.at)), report.step)
          << report.at.count() << " ms";
    }
  }
}

}  // namespace
}  // namespace kovra::app
