/*
 * Tests the watch that samples a network adapter's counters while the game runs, and the history
 * those samples go into. The history tests push samples and times by hand. The fixture tests run
 * watch_link against a fake interface table: run_jobs() does the pool work of a pass and the fake
 * clock skips the pause between passes. A watch belongs to one run number. When that run ends it
 * stores, publishes and logs a summary if it has enough samples, while a newer run or the cancel
 * signal ends it with nothing stored.
 */
#include "runtime/network/link_watch.h"

#include <gtest/gtest.h>

#include <chrono>

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/support/coordinator_fixture.h"

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

// Samples differ only through rx: 1000 gives 1000 and 500, with a zero and an absent value in the
// last two fields.
core::LinkSample counters(std::uint64_t rx) {
  return core::LinkSample{rx, rx / 2, 0, std::nullopt};
}

// The watch with a value to wait for.
asio::awaitable<bool> watched(std::shared_ptr<Coordinator> coordinator, std::uint64_t run) {
  co_await watch_link(std::move(coordinator), run);
  co_return true;
}

// An unknown adapter changes nothing, either at the start or after one is known. The first real
// one is taken without a line, and only the move from "7" to "12" adds a marker to the history.
TEST(LinkHistory, TheFirstAdapterIsAdoptedSilentlyAndAChangeIsLoggedWithAMarker) {
  LinkHistory history;
  EXPECT_EQ(history.adopt(std::nullopt, 10), std::nullopt);
  EXPECT_EQ(history.adopt("7", 10), std::nullopt);
  EXPECT_EQ(history.adopt("7", 15), std::nullopt);
  EXPECT_EQ(history.size(), 0u);
  EXPECT_EQ(history.adopt("12", 20), R"(link during the game: now through Some("12"))");
  EXPECT_EQ(history.adapter(), "12");
  EXPECT_EQ(history.size(), 1u);  // the marker
  EXPECT_EQ(history.adopt(std::nullopt, 25), std::nullopt);
  EXPECT_EQ(history.adapter(), "12");

  history.push(counters(1000), 30);
  history.push(counters(2000), 35);
  const auto summary = history.summary();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->switches, 1u);
  // The summary starts at the first real sample, at 30. The marker put in at 20 counts as a switch
  // but does not stretch the period.
  EXPECT_EQ(summary->from, 30u);
}

TEST(LinkHistory, ADayIsKeptAndOlderSamplesAreDroppedAsGaps) {
  LinkHistory history;
  // Pushes one sample more than the cap, 5 apart. The sample at 0 falls out, so the summary starts
  // at 5 and reports gaps.
  for (std::uint64_t i = 0; i <= kLinkHistoryCap; ++i) {
    history.push(counters(1000 * i), 5 * i);
  }
  EXPECT_EQ(history.size(), kLinkHistoryCap);
  const auto summary = history.summary();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->from, 5u);
  EXPECT_TRUE(summary->gaps);
}

// The absent reading does not count as a second sample, and a summary needs two to compare.
TEST(LinkHistory, OneSampleGivesNoSummary) {
  LinkHistory history;
  history.push(counters(1), 1);
  history.push(std::nullopt, 2);
  EXPECT_EQ(history.summary(), std::nullopt);
}

TEST(LinkSummaryText, PrintsEveryFieldInOrder) {
  const core::LinkSummary summary{10, 70, 2, 9, 0, 54, false, 1};
  EXPECT_EQ(link_summary_text(summary),
            "LinkSummary { from: 10, to: 70, stalls: 2, longest_stall: 9, rx_bad: 0, "
            "weakest_signal: Some(54), gaps: false, switches: 1 }");
}

class LinkWatchTest : public ::testing::Test {
 protected:
  test::CoordinatorFixture f;
  std::uint64_t rx = 0;

  // The server's address resolves to interface 7, and run 1 is the current game. last_link is
  // filled beforehand so that a test can see the watch clear it at the start.
  void SetUp() override {
    f.write("servers.json",
            R"({"servers": [{"id": "eu-1", "name": "EU 1", "host": "127.0.0.1", "port": 2302}]})");
    f.os.ip_helper->best["127.0.0.1"] = 7;
    f.create();
    f.state([](CoordinatorState& s) {
      game_area(s).game_run_counter = 1;
      game_area(s).game_run = GameRun{1, 100};
      network_area(s).last_link = core::LinkSummary{};
    });
  }

  // The jobs of the current pass, with the counters moved on.
  void run_jobs() {
    rx += 100'000;
    f.os.ip_helper->interface_counters[7] = platform::InterfaceCounters{6, rx, rx, 0, 0};
    // A finished job may lead the watch to queue another one during the drain, so the pass is over
    // only when the pool is still empty after draining.
    for (;;) {
      f.rt.drain();
      if (!f.rt.pool.run_next()) {
        break;
      }
    }
  }

  // One pass, then the pause up to the next one.
  void pass() {
    run_jobs();
    f.rt.advance(kLinkSamplePeriod);
  }

  void end_game() {
    f.state([](CoordinatorState& s) { game_area(s).game_run.reset(); });
  }

  [[nodiscard]] std::optional<core::LinkSummary> last_link() {
    return f.state([](const CoordinatorState& s) { return network_area(s).last_link; });
  }
};

TEST_F(LinkWatchTest, StoresAndLogsTheSummaryWhenTheGameEnds) {
  auto watch = f.rt.start(watched(f.shared(), 1));
  f.rt.drain();
  EXPECT_EQ(last_link(), std::nullopt);  // the previous game's summary goes at the start
  (void)f.new_log_lines();
  pass();
  pass();
  pass();
  end_game();
  pass();
  ASSERT_TRUE(watch->done());
  const auto summary = last_link();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->switches, 0u);
  EXPECT_EQ(f.last_snapshot().body.last_link, summary);
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"link during the game: " + link_summary_text(*summary)});
}

TEST_F(LinkWatchTest, OnePassGivesNoSummaryAndNoLine) {
  auto watch = f.rt.start(watched(f.shared(), 1));
  f.rt.drain();
  (void)f.new_log_lines();
  run_jobs();
  end_game();
  // The game ended during the pause, so waking from it is enough to end the watch. Its single
  // sample gives no summary, hence no log line either.
  f.rt.advance(kLinkSamplePeriod);
  ASSERT_TRUE(watch->done());
  EXPECT_EQ(last_link(), std::nullopt);
  EXPECT_TRUE(f.new_log_lines().empty());
}

TEST_F(LinkWatchTest, WithoutAnAdapterTheEndSaysSo) {
  // With no interface for the server's address there is nothing to sample, and the end of the game
  // logs one fixed line in place of a summary.
  f.os.ip_helper->best.clear();
  auto watch = f.rt.start(watched(f.shared(), 1));
  f.rt.drain();
  (void)f.new_log_lines();
  pass();
  pass();
  end_game();
  pass();
  ASSERT_TRUE(watch->done());
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"link during the game: the adapter to the server is unknown"});
}

TEST_F(LinkWatchTest, AChangedInterfaceIsCountedAndLogged) {
  auto watch = f.rt.start(watched(f.shared(), 1));
  f.rt.drain();
  (void)f.new_log_lines();
  for (int i = 0; i < 6; ++i) {
    pass();
  }
  // The change has to be in place before the seventh pass. The interface was looked up on the
  // first pass and is kept in between, so an earlier pass would not notice it.
  f.os.ip_helper->best["127.0.0.1"] = 12;
  f.os.ip_helper->interface_counters[12] = platform::InterfaceCounters{6, 5, 5, 0, 0};
  pass();  // the seventh pass looks the interface up again
  const auto lines = f.new_log_lines();
  EXPECT_EQ(lines, std::vector<std::string>{R"(link during the game: now through Some("12"))"});
  end_game();
  pass();
  ASSERT_TRUE(watch->done());
  ASSERT_TRUE(last_link());
  EXPECT_EQ(last_link()->switches, 1u);
}

// Two passes are enough for a summary, so its absence comes from the run number alone: the state
// now names run 2, and the watch of run 1 must not store its result there.
TEST_F(LinkWatchTest, ANewerRunEndsTheOldWatchWithoutItsSummary) {
  auto watch = f.rt.start(watched(f.shared(), 1));
  f.rt.drain();
  pass();
  pass();
  f.state([](CoordinatorState& s) {
    game_area(s).game_run_counter = 2;
    game_area(s).game_run = GameRun{2, 200};
  });
  pass();
  ASSERT_TRUE(watch->done());
  EXPECT_EQ(last_link(), std::nullopt);
}

TEST_F(LinkWatchTest, TheCancelSignalEndsTheWatchWithoutASummary) {
  auto watch = f.rt.start(watched(f.shared(), 1));
  f.rt.drain();
  pass();
  pass();
  (void)f.new_log_lines();
  f.coordinator().cancel.raise();
  // The clock is not advanced: a raised signal ends the watch without waiting for the pause to
  // pass. The two earlier samples are given up, neither stored nor logged.
  run_jobs();  // the pass under way ends at its pause
  ASSERT_TRUE(watch->done());
  EXPECT_EQ(last_link(), std::nullopt);
  EXPECT_TRUE(f.new_log_lines().empty());
}

}  // namespace
}  // namespace kovra::runtime
