#include "runtime/run/loops.h"

#include "core/records/settings.h"
#include "runtime/actions/news_commands.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/ops/round_joins.h"
#include "tests/runtime/readiness/readiness_support.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/listed_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::CoordinatorFixture;

constexpr std::array kAllLoops = {LoopId::Readiness, LoopId::LiveServers, LoopId::SteamWatch,
                                  LoopId::Catalog,   LoopId::AutoUpdate,  LoopId::News,
                                  LoopId::Weather,   LoopId::Admission,   LoopId::PlayedSignin};

// Rounds that read from the system wait on the blocking pool: settle runs those reads too.
using test::settle;

// The fixture's build has no catalog address and no updater: those two loops end at once.
// Without a catalog, an updater or a site (the fixture's configuration).
bool ends_at_once(LoopId loop) {
  return loop == LoopId::Catalog || loop == LoopId::AutoUpdate || loop == LoopId::PlayedSignin;
}

std::vector<std::uint64_t> all_rounds(const Coordinator& c) {
  std::vector<std::uint64_t> out;
  for (const auto id : kAllLoops) {
    out.push_back(c.rounds(id));
  }
  return out;
}

TEST(CoordinatorLoops, EveryLoopRunsOneRoundAndWaits) {
  CoordinatorFixture f;
  auto& c = *f.create();
  const auto run = f.start_run();
  settle(f);
  // Every loop has run, or ended at once; none is running again before its period or a wake.
  for (const auto loop : kAllLoops) {
    if (ends_at_once(loop)) {
      EXPECT_EQ(c.rounds(loop), 0u);
    } else {
      EXPECT_GE(c.rounds(loop), 1u);
    }
  }
  const auto first = all_rounds(c);
  settle(f);
  EXPECT_EQ(all_rounds(c), first);
  EXPECT_FALSE(run->done());
  for (auto* wake : {&c.wake, &c.wake_live_servers, &c.wake_steam_watch, &c.wake_news,
                     &c.wake_weather, &c.wake_admission}) {
    EXPECT_EQ(wake->waiters(), 1u);
  }
  EXPECT_EQ(c.wake_played.waiters(), 0u);
  EXPECT_EQ(f.rt.clock.sleepers(), 6u);
}

TEST(CoordinatorLoops, EachLoopWaitsItsPeriod) {
  struct Row {
    LoopId loop;
    std::chrono::seconds period;
  };
  const std::vector<Row> rows = {
      {LoopId::Readiness, 3s},       {LoopId::LiveServers, 20s}, {LoopId::SteamWatch, 30s},
      {LoopId::News, 1800s},         {LoopId::Weather, 60s},     {LoopId::Admission, 30s},
      {LoopId::PlayedSignin, 3600s},
  };
  // The catalog and update loops' pauses depend on their rounds: their own tests cover them.
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.loop));
    CoordinatorFixture f;
    f.use_site();  // the played-time loop runs only with a site
    auto& c = *f.create();
    f.start_run();
    settle(f);
    const auto start = c.rounds(row.loop);
    f.rt.advance(row.period - 1ms);
    EXPECT_EQ(c.rounds(row.loop), start);
    f.rt.advance(1ms);
    EXPECT_EQ(c.rounds(row.loop), start + 1);
    settle(f);
    f.rt.advance(row.period);
    EXPECT_EQ(c.rounds(row.loop), start + 2);
  }
}

// The refresh command wakes three loops; wakes given while a loop is busy count once.
TEST(CoordinatorLoops, WakeDuringARoundStartsTheNextRoundAtOnceAndCoalesces) {
  CoordinatorFixture f;
  auto& c = *f.create();
  f.start_run();
  // Given before the loops reach their first wait, as during a round.
  for (int i = 0; i < 3; ++i) {
    c.wake.signal();
    c.wake_live_servers.signal();
    c.wake_steam_watch.signal();
  }
  settle(f);
  for (const auto loop : {LoopId::Readiness, LoopId::LiveServers, LoopId::SteamWatch}) {
    EXPECT_EQ(c.rounds(loop), 2u);
  }
  for (const auto loop : {LoopId::News, LoopId::Weather, LoopId::Admission}) {
    EXPECT_EQ(c.rounds(loop), 1u);
  }
  // The round after the wake waits its full period again.
  f.rt.advance(3s - 1ms);
  EXPECT_EQ(c.rounds(LoopId::Readiness), 2u);
  f.rt.advance(1ms);
  EXPECT_EQ(c.rounds(LoopId::Readiness), 3u);
}

TEST(CoordinatorLoops, WakeWhileWaitingEndsTheWait) {
  CoordinatorFixture f;
  f.use_site();  // the played-time loop runs only with a site
  auto& c = *f.create();
  f.start_run();
  f.rt.advance(1s);
  for (auto [wake, loop] :
       std::vector<std::pair<async::WakeSignal*, LoopId>>{{&c.wake_news, LoopId::News},
                                                          {&c.wake_weather, LoopId::Weather},
                                                          {&c.wake_admission, LoopId::Admission},
                                                          {&c.wake_played, LoopId::PlayedSignin}}) {
    const auto before = c.rounds(loop);
    wake->signal();
    settle(f);
    EXPECT_EQ(c.rounds(loop), before + 1);
    EXPECT_FALSE(wake->pending());
  }
}

TEST(CoordinatorLoops, ReadinessWaitsLongerWhileTheGameRunsInTheBackground) {
  CoordinatorFixture f;
  auto& c = *f.create();
  f.state([](CoordinatorState& s) {
    game_area(s).game_running = true;
    game_area(s).window_focused = false;
  });
  f.start_run();
  settle(f);
  f.rt.advance(3s);
  EXPECT_EQ(c.rounds(LoopId::Readiness), 1u);
  f.rt.advance(7s);
  EXPECT_EQ(c.rounds(LoopId::Readiness), 2u);

  // The window gains focus: the focus change wakes the loop and the short period returns.
  f.rt.advance(4s);
  f.state([](CoordinatorState& s) { game_area(s).window_focused = true; });
  c.wake.signal();
  settle(f);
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
  const std::vector<Row> rows = {
      {"closed", "eu-1", true, 10s},
      {"open", "eu-1", false, 30s},
      {"closed but read for another server", "ru-2", true, 30s},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CoordinatorFixture f;
    // Every publish looks at the admission target, which this test leaves stale on purpose: the
    // live-servers round, which publishes, stays out of the way.
    f.config.live_servers_period = std::chrono::hours(1);
    // Listed in the file: the readiness round reloads the list from it.
    f.write("servers.json",
            R"({"servers": [{"id": "eu-1", "name": "eu-1", "host": "192.0.2.1", "port": 2302},
                            {"id": "ru-2", "name": "ru-2", "host": "192.0.2.1", "port": 2302}]})");
    auto& c = *f.create();
    f.state([&](CoordinatorState& s) {
      settings_area(s).server_id = "eu-1";
      instance_docs_area(s).admission_target = AdmissionTarget{row.target_id, "https://d/x"};
      core::AdmissionReading reading;
      if (row.closed) {
        reading.state = core::AdmissionReading::NotAccepting{};
      }
      instance_docs_area(s).admission_record = reading;
      // The round rests while the player plays in the background, so the record set here stays.
      game_area(s).game_running = true;
      game_area(s).window_focused = false;
    });
    f.start_run();
    settle(f);
    const auto start = c.rounds(LoopId::Admission);
    f.rt.advance(row.period - 1ms);
    EXPECT_EQ(c.rounds(LoopId::Admission), start);
    f.rt.advance(1ms);
    EXPECT_EQ(c.rounds(LoopId::Admission), start + 1);
  }
}

TEST(CoordinatorLoops, CancelEndsEveryLoopAndTheRun) {
  CoordinatorFixture f;
  auto& c = *f.create();
  const auto run = f.start_run();
  f.rt.advance(5s);
  const auto before = all_rounds(c);
  c.cancel.raise();
  settle(f);
  EXPECT_TRUE(run->done());
  EXPECT_EQ(all_rounds(c), before);
  EXPECT_EQ(f.rt.clock.sleepers(), 0u);
  EXPECT_EQ(c.wake.waiters(), 0u);
  // Nothing runs any more, whatever happens next.
  c.wake.signal();
  f.rt.advance(2h);
  EXPECT_EQ(all_rounds(c), before);
}

TEST(CoordinatorLoops, CancelBeforeTheRunStartsEndsAfterOneRoundEach) {
  CoordinatorFixture f;
  auto& c = *f.create();
  c.cancel.raise();
  const auto run = f.start_run();
  settle(f);
  EXPECT_TRUE(run->done());
  for (const auto loop : kAllLoops) {
    // The first publish may have left a wake for the played-time loop: with the cancel signal
    // raised too, the wait picks either, so that loop may take one more round before it ends.
    if (loop == LoopId::PlayedSignin) {
      EXPECT_LE(c.rounds(loop), 2u);
    } else if (ends_at_once(loop)) {
      EXPECT_EQ(c.rounds(loop), 0u);
    } else {
      EXPECT_EQ(c.rounds(loop), 1u) << static_cast<int>(loop);
    }
  }
}

TEST(CoordinatorLoops, NewsRefreshRespectsTheMinimumIntervalUnlessForced) {
  struct Row {
    std::string name;
    std::optional<std::chrono::seconds> loaded_ago;
    bool loading;
    bool force;
    bool wakes;
  };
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
    f.rt.clock.advance(1h);
    f.state([&](CoordinatorState& s) {
      if (row.loaded_ago) {
        community_area(s).news_loaded_at = f.rt.clock.now() - *row.loaded_ago;
      }
      community_area(s).news_loading = row.loading;
    });
    request_news_refresh(f.shared(), row.force);
    EXPECT_EQ(c.wake_news.pending(), row.wakes);
  }
}

TEST(CoordinatorLoops, WeatherTargetChangeWakesTheWeatherLoop) {
  const std::string base = "https://data.test/";
  const ShowcaseTarget eu{"eu-1", "key-eu", base + "instances/eu-1/world.json",
                          base + "instances/eu-1/status.json"};
  struct Row {
    std::string name;
    std::optional<ShowcaseTarget> stored;
    std::optional<std::string> showcase_key;
    bool resting;
    bool wakes;
  };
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
      server_list_area(s).servers = {test::listed_server("eu-1", row.showcase_key)};
      instance_docs_area(s).weather_target = row.stored;
      game_area(s).game_running = row.resting;
      game_area(s).window_focused = !row.resting;
      check_weather_target(selection_followers(c), SelectionAreas::of(s));
    });
    EXPECT_EQ(c.wake_weather.pending(), row.wakes);
  }
}

}  // namespace
}  // namespace kovra::runtime

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

asio::awaitable<std::string> after(async::Clock& clock, std::chrono::seconds delay,
                                   std::string value) {
  co_await clock.sleep_for(delay);
  co_return value;
}

TEST(CoordinatorJoins, DocumentAndSignatureArriveTogether) {
  test::ManualRuntime rt;
  auto both =
      rt.start(fetch_with_signature(after(rt.clock, 2s, "body"), after(rt.clock, 5s, "sig")));
  rt.advance(4s);
  EXPECT_FALSE(both->done());
  rt.advance(1s);
  ASSERT_TRUE(both->done());
  EXPECT_EQ(*both->value, (std::pair<std::string, std::string>{"body", "sig"}));
  // Side by side: the pair took as long as the slower one, not the sum.
  EXPECT_EQ(both->at, 5s);

  auto feeds = rt.start(fetch_news_pair(after(rt.clock, 3s, "site"), after(rt.clock, 1s, "steam")));
  rt.advance(3s);
  ASSERT_TRUE(feeds->done());
  EXPECT_EQ(*feeds->value, (std::pair<std::string, std::string>{"site", "steam"}));
}

TEST(CoordinatorJoins, CheckupJoinGivesAllSixOrNothingWhenCancelled) {
  test::ManualRuntime rt;
  const auto probes = [&] {
    return std::make_tuple(after(rt.clock, 1s, "cdn"), after(rt.clock, 2s, "steam api"),
                           after(rt.clock, 3s, "route"), after(rt.clock, 1s, "adapter"),
                           after(rt.clock, 1s, "pc"), after(rt.clock, 6s, "hosts"));
  };
  auto cancel = async::new_cancel_signal();
  auto whole = rt.start(
      std::apply([&](auto... p) { return checkup_join(cancel, std::move(p)...); }, probes()));
  rt.advance(6s);
  ASSERT_TRUE(whole->done());
  ASSERT_TRUE(whole->value->has_value());
  EXPECT_EQ(std::get<0>(**whole->value), "cdn");
  EXPECT_EQ(std::get<5>(**whole->value), "hosts");

  auto cut = rt.start(
      std::apply([&](auto... p) { return checkup_join(cancel, std::move(p)...); }, probes()));
  rt.advance(2s);
  EXPECT_FALSE(cut->done());
  cancel.raise();
  rt.drain();
  ASSERT_TRUE(cut->done());
  EXPECT_FALSE(cut->value->has_value());
  rt.advance(10s);  // the abandoned probes end on their own without effect
}

}  // namespace
}  // namespace kovra::runtime
