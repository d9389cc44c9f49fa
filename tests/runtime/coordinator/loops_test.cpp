/*
 * Checks when the coordinator's nine loops start a round, on a clock that moves only when a test
 * advances it. The loop tests create a coordinator, start its run, then drain ready work or
 * advance time and compare the round counters. A round comes from the end of a loop's period or
 * from a wake signal, and the shared state can change the length of that period. The last two
 * tests never start the run, so a wake requested by the code under test stays pending and can be
 * read directly.
 */
#include "runtime/coordinator/loops.h"

#include "runtime/coordinator/coordinator.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::CoordinatorFixture;

// The order matters: all_rounds() reports counters in this order, and expected lists such as {2,
// 2, 2, 1, ...} rely on it. A new loop has to be added here and in the counts of nine below.
constexpr std::array kAllLoops = {LoopId::Readiness, LoopId::LiveServers, LoopId::SteamWatch,
                                  LoopId::Catalog,   LoopId::AutoUpdate,  LoopId::News,
                                  LoopId::Weather,   LoopId::Admission,   LoopId::PlayedSignin};

std::vector<std::uint64_t> all_rounds(const Coordinator& c) {
  std::vector<std::uint64_t> out;
  for (const auto id : kAllLoops) {
    out.push_back(c.rounds(id));
  }
  return out;
}

// Without a showcase key the server yields no weather target, which the weather test relies on;
// the admission test needs only the id.
core::Server server(std::string id, std::optional<std::string> showcase_key = std::nullopt) {
  core::Server s;
  s.id = std::move(id);
  s.name = s.id;
  s.host = "192.0.2.1";
  s.port = 2302;
  s.showcase_key = std::move(showcase_key);
  return s;
}

TEST(CoordinatorLoops, EveryLoopRunsOneRoundAndWaits) {
  CoordinatorFixture f;
  auto& c = *f.create();
  const auto run = f.start_run();
  f.rt.drain();
  EXPECT_EQ(all_rounds(c), std::vector<std::uint64_t>(9, 1));
  EXPECT_FALSE(run->done());
  // Catalog and AutoUpdate are not in this list, yet the sleeper count below is nine: the other
  // seven wait on a wake signal and a timer at the same time.
  for (auto* wake : {&c.wake, &c.wake_live_servers, &c.wake_steam_watch, &c.wake_news,
                     &c.wake_weather, &c.wake_admission, &c.wake_played}) {
    EXPECT_EQ(wake->waiters(), 1u);
  }
  EXPECT_EQ(f.rt.clock.sleepers(), 9u);
}

TEST(CoordinatorLoops, EachLoopWaitsItsPeriod) {
  struct Row {
    LoopId loop;
    std::chrono::seconds period;
  };
  const std::vector<Row> rows = {
      {LoopId::Readiness, 3s},  {LoopId::LiveServers, 20s}, {LoopId::SteamWatch, 30s},
      {LoopId::Catalog, 3600s}, {LoopId::AutoUpdate, 30s},  {LoopId::News, 1800s},
      {LoopId::Weather, 60s},   {LoopId::Admission, 30s},   {LoopId::PlayedSignin, 3600s},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.loop));
    CoordinatorFixture f;
    auto& c = *f.create();
    f.start_run();
    f.rt.drain();
    // One millisecond short of the period must not start a round, so the bound is exact. For
    // Readiness, the count is 1 at 2.999 s, 2 at 3 s and 3 at 6 s.
    f.rt.advance(row.period - 1ms);
    EXPECT_EQ(c.rounds(row.loop), 1u);
    f.rt.advance(1ms);
    EXPECT_EQ(c.rounds(row.loop), 2u);
    f.rt.advance(row.period);
    EXPECT_EQ(c.rounds(row.loop), 3u);
  }
}

// The refresh command wakes three loops; wakes given while a loop is busy count once.
TEST(CoordinatorLoops, WakeDuringARoundStartsTheNextRoundAtOnceAndCoalesces) {
  CoordinatorFixture f;
  auto& c = *f.create();
  f.start_run();
  // Three signals per wake come before the drain, yet they add one round, not three: the counters
  // reach 2 instead of 4.
  for (int i = 0; i < 3; ++i) {
    c.wake.signal();
    c.wake_live_servers.signal();
    c.wake_steam_watch.signal();
  }
  f.rt.drain();
  EXPECT_EQ(all_rounds(c), (std::vector<std::uint64_t>{2, 2, 2, 1, 1, 1, 1, 1, 1}));
  // The round after the wake waits its full period again.
  f.rt.advance(3s - 1ms);
  EXPECT_EQ(c.rounds(LoopId::Readiness), 2u);
  f.rt.advance(1ms);
  EXPECT_EQ(c.rounds(LoopId::Readiness), 3u);
}

TEST(CoordinatorLoops, WakeWhileWaitingEndsTheWait) {
  CoordinatorFixture f;
  auto& c = *f.create();
  f.start_run();
  // One second is shorter than the shortest period, 3 s, so a second round below can come only
  // from the signal.
  f.rt.advance(1s);
  for (auto [wake, loop] :
       std::vector<std::pair<async::WakeSignal*, LoopId>>{{&c.wake_news, LoopId::News},
                                                          {&c.wake_weather, LoopId::Weather},
                                                          {&c.wake_admission, LoopId::Admission},
                                                          {&c.wake_played, LoopId::PlayedSignin}}) {
    wake->signal();
    f.rt.drain();
    EXPECT_EQ(c.rounds(loop), 2u);
    // The loop consumes the signal when it wakes; a signal left pending would start another round
    // at once.
    EXPECT_FALSE(wake->pending());
  }
}

TEST(CoordinatorLoops, ReadinessWaitsLongerWhileTheGameRunsInTheBackground) {
  CoordinatorFixture f;
  auto& c = *f.create();
  f.state([](CoordinatorState& s) {
    s.game_running = true;
    s.window_focused = false;
  });
  f.start_run();
  f.rt.drain();
  // The usual 3 s pass without a round; the second comes at 3 + 7 = 10 s.
  f.rt.advance(3s);
  EXPECT_EQ(c.rounds(LoopId::Readiness), 1u);
  f.rt.advance(7s);
  EXPECT_EQ(c.rounds(LoopId::Readiness), 2u);

  // The window gains focus: the focus change wakes the loop and the short period returns.
  f.rt.advance(4s);
  // Changing the state does not wake the loop here, so the test signals it too. Round three comes
  // at 14 s, before the long wait would end at 20 s, and round four at 17 s.
  f.state([](CoordinatorState& s) { s.window_focused = true; });
  c.wake.signal();
  f.rt.drain();
  EXPECT_EQ(c.rounds(LoopId::Readiness), 3u);
  f.rt.advance(3s);
  EXPECT_EQ(c.rounds(LoopId::Readiness), 4u);
}

TEST(CoordinatorLoops, AdmissionWaitsTenSecondsWhileTheSelectedServerIsClosed) {
  struct Row {
    std::string name;
    std::string target_id;
    bool closed;
    std::chrono::seconds period;
  };
  // The short period needs both a closed reading and a target id equal to the selected server,
  // eu-1. In the last row the closed reading belongs to ru-2, so the wait stays at 30 s.
  const std::vector<Row> rows = {
      {"closed", "eu-1", true, 10s},
      {"open", "eu-1", false, 30s},
      {"closed but read for another server", "ru-2", true, 30s},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CoordinatorFixture f;
    auto& c = *f.create();
    f.state([&](CoordinatorState& s) {
      s.servers = {server("eu-1"), server("ru-2")};
      s.settings.server_id = "eu-1";
      s.admission_target = AdmissionTarget{row.target_id, "https://d/x"};
      core::AdmissionReading reading;
      if (row.closed) {
        reading.state = core::AdmissionReading::NotAccepting{};
      }
      s.admission_record = reading;
    });
    f.start_run();
    f.rt.drain();
    f.rt.advance(row.period - 1ms);
    EXPECT_EQ(c.rounds(LoopId::Admission), 1u);
    f.rt.advance(1ms);
    EXPECT_EQ(c.rounds(LoopId::Admission), 2u);
  }
}

TEST(CoordinatorLoops, CancelEndsEveryLoopAndTheRun) {
  CoordinatorFixture f;
  auto& c = *f.create();
  const auto run = f.start_run();
  f.rt.advance(5s);
  // After 5 s Readiness has run twice and the others once. Cancelling must end the waits without
  // adding a round to these counts.
  const auto before = all_rounds(c);
  c.cancel.raise();
  f.rt.drain();
  EXPECT_TRUE(run->done());
  EXPECT_EQ(all_rounds(c), before);
  EXPECT_EQ(f.rt.clock.sleepers(), 0u);
  EXPECT_EQ(c.wake.waiters(), 0u);
  // Nothing runs any more, whatever happens next.
  c.wake.signal();
  // Two hours exceed the longest period, 3600 s, so a loop that survived the cancel would show up
  // in the counters.
  f.rt.advance(2h);
  EXPECT_EQ(all_rounds(c), before);
}

TEST(CoordinatorLoops, CancelBeforeTheRunStartsEndsAfterOneRoundEach) {
  CoordinatorFixture f;
  auto& c = *f.create();
  // A loop runs its first round even when cancel is already raised, and ends instead of waiting,
  // so the counters stop at 1 rather than 0.
  c.cancel.raise();
  const auto run = f.start_run();
  f.rt.drain();
  EXPECT_TRUE(run->done());
  EXPECT_EQ(all_rounds(c), std::vector<std::uint64_t>(9, 1));
}

TEST(CoordinatorLoops, NewsRefreshRespectsTheMinimumIntervalUnlessForced) {
  struct Row {
    std::string name;
    std::optional<std::chrono::seconds> loaded_ago;
    bool loading;
    bool force;
    bool wakes;
  };
  // The interval bound is inclusive: 10 s is too soon and 15 s is enough. Force skips the interval
  // but not a load in progress, so the last row still gives no wake.
  const std::vector<Row> rows = {
      {"never loaded", std::nullopt, false, false, true},
      {"loaded 10 s ago", 10s, false, false, false},
      {"loaded 15 s ago", 15s, false, false, true},
      {"loaded 10 s ago, forced", 10s, false, true, true},
      {"a load runs", std::nullopt, true, false, false},
      {"a load runs, forced", 10s, true, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CoordinatorFixture f;
    auto& c = *f.create();
    // Moves the clock on first, so that the load times computed below fall after the fixture's
    // start.
    f.rt.clock.advance(1h);
    f.state([&](CoordinatorState& s) {
      if (row.loaded_ago) {
        s.news_loaded_at = f.rt.clock.now() - *row.loaded_ago;
      }
      s.news_loading = row.loading;
    });
    request_news_refresh(c, row.force);
    EXPECT_EQ(c.wake_news.pending(), row.wakes);
  }
}

TEST(CoordinatorLoops, WeatherTargetChangeWakesTheWeatherLoop) {
  const std::string base = "https://data.test/";
  // Must equal the target the coordinator derives from data_base_url, the server id and its
  // showcase key, or the "same target" row would see a change and wake the loop.
  const ShowcaseTarget eu{"eu-1", "key-eu", base + "instances/eu-1/world.json",
                          base + "instances/eu-1/status.json"};
  struct Row {
    std::string name;
    std::optional<ShowcaseTarget> stored;
    std::optional<std::string> showcase_key;
    bool resting;
    bool wakes;
  };
  // Only the key differs and both URLs stay the same, which shows that the key takes part in the
  // comparison.
  auto other_key = eu;
  other_key.showcase_key = "key-old";
  const std::vector<Row> rows = {
      {"nothing stored yet", std::nullopt, "key-eu", false, true},
      {"same target", eu, "key-eu", false, false},
      {"key changed", other_key, "key-eu", false, true},
      {"no showcase key, nothing stored", std::nullopt, std::nullopt, false, false},
      {"no showcase key any more", eu, std::nullopt, false, true},
      {"game in the background", std::nullopt, "key-eu", true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CoordinatorFixture f;
    f.config.data_base_url = base;
    auto& c = *f.create();
    f.state([&](CoordinatorState& s) {
      s.servers = {server("eu-1", row.showcase_key)};
      s.weather_target = row.stored;
      // Resting means the game runs while the window lacks focus. In the last row the target is
      // new, yet no wake is given.
      s.game_running = row.resting;
      s.window_focused = !row.resting;
      check_weather_target(c, s);
    });
    EXPECT_EQ(c.wake_weather.pending(), row.wakes);
  }
}

}  // namespace
}  // namespace kovra::runtime
