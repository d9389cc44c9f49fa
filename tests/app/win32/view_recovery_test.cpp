#include "app/win32/view_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kovra::app {
namespace {

using namespace std::chrono_literals;

TEST(ViewRecoveryTest, AllowsTheLimitWithinTheSpanAndMoreOnlyAsTheOldOnesLeaveIt) {
  ViewRecovery recovery(3, 10min);
  const ViewRecovery::Clock::time_point start{};
  EXPECT_TRUE(recovery.allow(start));
  EXPECT_TRUE(recovery.allow(start + 1min));
  EXPECT_TRUE(recovery.allow(start + 2min));
  EXPECT_FALSE(recovery.allow(start + 3min));
  // A refused one is not counted; the first leaves the span ten minutes after it.
  EXPECT_FALSE(recovery.allow(start + 10min - 1ns));
  EXPECT_TRUE(recovery.allow(start + 10min));
  EXPECT_FALSE(recovery.allow(start + 10min));
  EXPECT_TRUE(recovery.allow(start + 30min));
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
      EXPECT_TRUE(recovery.allow(start + failure * apart));
    EXPECT_EQ(recovery.allow(start + 3 * apart), fourth);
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
