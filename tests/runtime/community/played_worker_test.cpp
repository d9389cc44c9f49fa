/*
 * Drives the fetch of the player's time in the game one round at a time, against a fake site and a
 * clock the tests move by hand. A test sets the site's reply, builds a coordinator and runs a
 * round, which sends a request or none and returns when the next round is due, or nothing when the
 * loop may idle. Selection changes and time steps between rounds decide which of these happens.
 * The outcome is read from the published snapshot, the watch in the community state and the log.
 */
#include "runtime/community/played_worker.h"

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/readiness/readiness_round.h"
#include "tests/runtime/community/community_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::listed_server;
using TimePoint = async::Clock::time_point;

constexpr std::string_view kGamePath = "/site/api/game";
// eu-1 carries a last-seen time, eu-2 has null there and eu-3 is not listed, so the published
// value tells whose time is shown: {3600, start} for eu-1 or {60, nothing} for eu-2.
constexpr std::string_view kGameBody =
    R"({"format":1,"game":{"servers":[{"server":"eu-1","playedSeconds":3600,"lastSeen":"2026-01-01T00:00:00Z"},{"server":"eu-2","playedSeconds":60,"lastSeen":null}]}})";
constexpr std::string_view kPlayedFailLine =
    "time in the game: the site did not answer (HTTP 500); asking again later";
constexpr std::string_view kSignedOutLine =
    "steam sign-in: the site no longer accepts the key; signed out";

struct PlayedRig {
  test::CommunityFixture f;
  std::vector<std::string> lines() { return f.lines_since_mark(); }

  // A signed-in coordinator with three servers, eu-1 shown, after the readiness loop's first look.
  void create(std::optional<std::string_view> key = test::kSiteKey) {
    f.create_with_site(key);
    f.state([&](CoordinatorState& s) {
      server_list_area(s).servers = {listed_server("eu-1"), listed_server("eu-2"),
                                     listed_server("eu-3")};
      settings_area(s).server_id = "eu-1";
      // Without this a round would stay idle however much is wanted; QuietWhileTheGameMayRun
      // clears it again to show that.
      game_area(s).process_list_seen = true;
      follow_selection(selection_followers(f.coordinator()), SelectionAreas::of(s));
    });
    publish_snapshot(f.coordinator());
    f.mark_log();
  }
  // One reply answers each later request on this path until another replaces it, so a test sets it
  // once per change of the site's behaviour.
  void reply(test::FakeReply r) { f.data_host().set_reply(std::string(kGamePath), std::move(r)); }

  // Runs a single round to its end. An unfinished task would also yield nullopt, the same as an
  // idle look, so the check on done() is what keeps the two apart.
  std::optional<TimePoint> round() {
    auto task = f.rt.start(played_round(f.shared()));
    f.finish(task);
    EXPECT_TRUE(task->done());
    return task->value.value_or(std::nullopt);
  }
  // Follows the selection in the same state access that changes the id, as create() does, and
  // publishes afterwards so that last_snapshot() belongs to the new server.
  void select(std::string id) {
    f.state([&](CoordinatorState& s) {
      settings_area(s).server_id = std::move(id);
      follow_selection(selection_followers(f.coordinator()), SelectionAreas::of(s));
    });
    publish_snapshot(f.coordinator());
  }
  PlayedWatch watch() {
    return f.state([](const CoordinatorState& s) { return community_area(s).played_watch; });
  }
  std::size_t requests() { return f.requests_to(kGamePath); }
  TimePoint now() { return f.rt.clock.now(); }
};

// The rig is kept apart from the gtest fixture so that table tests can build a fresh one per row.
struct PlayedTest : ::testing::Test, PlayedRig {};

TEST_F(PlayedTest, ForcedFetchShowsTheShownServersTimeAndThenIdles) {
  reply(test::FakeReply{}.with_body(std::string(kGameBody)));
  create();
  EXPECT_EQ(round(), now());  // the next round comes at once
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(f.data_host().requests().back().header("authorization"),
            "Bearer " + std::string(test::kSiteKey));
  EXPECT_EQ(f.last_snapshot().body.played,
            (core::Played{3600, test::CoordinatorFixture::kStartUnix}));
  EXPECT_EQ(round(), std::nullopt);  // nothing wanted: the idle look
  EXPECT_EQ(requests(), 1u);
  EXPECT_FALSE(watch().next_fetch);
}

TEST_F(PlayedTest, ThirdSelectionWithinAMinuteWaitsOutTheRest) {
  reply(test::FakeReply{}.with_body(std::string(kGameBody)));
  create();
  round();
  // 70 s after the first fetch the minute between fetches is over, so this selection is served at
  // once.
  f.rt.advance(70s);
  select("eu-2");
  const auto second = now();
  EXPECT_EQ(round(), second);
  EXPECT_EQ(requests(), 2u);
  EXPECT_EQ(f.last_snapshot().body.played, (core::Played{60, std::nullopt}));

  f.rt.advance(10s);
  // Just 10 s after the second fetch: the round sends nothing and returns the end of that minute,
  // 50 s ahead. At 59 s the answer is still the same moment, at 60 s the third request goes out.
  select("eu-3");
  EXPECT_EQ(round(), second + 60s);
  EXPECT_EQ(requests(), 2u);
  f.rt.advance(49s);
  EXPECT_EQ(round(), second + 60s);
  f.rt.advance(1s);
  EXPECT_EQ(round(), now());
  EXPECT_EQ(requests(), 3u);
  EXPECT_EQ(round(), std::nullopt);
  EXPECT_EQ(requests(), 3u);
}

// Nothing is asked while the player plays, a launch is pending or nobody has looked at the running
// programs yet, even when a fetch is forced.
TEST_F(PlayedTest, QuietWhileTheGameMayRun) {
  struct Row {
    std::string name;
    void (*set)(CoordinatorState&);
  };
  const std::vector<Row> rows = {
      {"game running", [](CoordinatorState& s) { game_area(s).game_running = true; }},
      {"launch pending", [](CoordinatorState& s) { game_area(s).pending_launch.emplace(); }},
      {"no first look", [](CoordinatorState& s) { game_area(s).process_list_seen = false; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PlayedRig t;
    t.reply(test::FakeReply{}.with_body(std::string(kGameBody)));
    t.create();
    t.f.state(row.set);
    EXPECT_EQ(t.round(), std::nullopt);
    EXPECT_EQ(t.requests(), 0u);
    EXPECT_TRUE(t.watch().refresh);  // still wanted once the game has gone
  }
}

// The flag the loop waits for is the one the readiness round sets with its first process list.
TEST_F(PlayedTest, FirstFetchFollowsTheReadinessRoundsFirstProcessList) {
  reply(test::FakeReply{}.with_body(std::string(kGameBody)));
  create();
  f.state([](CoordinatorState& s) { game_area(s).process_list_seen = false; });
  EXPECT_EQ(round(), std::nullopt);
  EXPECT_EQ(requests(), 0u);

  (void)f.coordinator().wake_played.try_consume();
  const std::optional<std::vector<std::string>> processes{{"steam.exe"}};
  f.state([&](CoordinatorState& s) {
    (void)step_game_run(f.coordinator(), s, processes, test::CoordinatorFixture::kStartUnix);
  });
  // The wake was consumed before the step, so a wake found here was raised by the step itself.
  EXPECT_TRUE(f.coordinator().wake_played.try_consume());
  EXPECT_EQ(round(), now());
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(f.last_snapshot().body.played,
            (core::Played{3600, test::CoordinatorFixture::kStartUnix}));
}

TEST_F(PlayedTest, SignedOutAsksNothingAndForgetsWhatWasWanted) {
  create(std::nullopt);
  f.state([&](CoordinatorState& s) { community_area(s).played_watch.next_fetch = now(); });
  EXPECT_EQ(round(), std::nullopt);
  EXPECT_EQ(requests(), 0u);
  EXPECT_FALSE(watch().refresh);
  EXPECT_FALSE(watch().next_fetch);
}

TEST_F(PlayedTest, FailuresEmptyTheListRetryEveryFiveMinutesAndLogOnce) {
  reply(test::FakeReply{}.with_body(std::string(kGameBody)));
  create();
  round();
  ASSERT_TRUE(f.last_snapshot().body.played);
  reply(test::FakeReply{}.with_status(500));
  // Timeline in seconds from the first fetch: 60 fails, 360 fails again, 660 succeeds, 720 fails.
  // The 60 s steps wait out the minute between fetches, the 300 s steps the retry delay.
  f.rt.advance(60s);
  select("eu-2");
  EXPECT_EQ(round(), now());
  EXPECT_FALSE(f.last_snapshot().body.played);
  EXPECT_TRUE(watch().entries.empty());
  const auto retry = now() + 300s;
  EXPECT_EQ(watch().next_fetch, retry);
  EXPECT_EQ(round(), retry);
  EXPECT_EQ(requests(), 2u);

  f.rt.advance(300s);
  round();
  EXPECT_EQ(requests(), 3u);
  EXPECT_EQ(watch().next_fetch, now() + 300s);
  auto logged = lines();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), std::string(kPlayedFailLine)), 1);

  // A good answer ends the run of failures: the next failure is logged again.
  reply(test::FakeReply{}.with_body(std::string(kGameBody)));
  f.rt.advance(300s);
  round();
  EXPECT_EQ(f.last_snapshot().body.played, (core::Played{60, std::nullopt}));
  EXPECT_FALSE(watch().failure_reported);
  reply(test::FakeReply{}.with_status(500));
  f.rt.advance(60s);
  select("eu-1");
  round();
  logged = lines();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), std::string(kPlayedFailLine)), 2);
}

TEST_F(PlayedTest, UnreadableAnswerIsAFailureWithItsStatus) {
  // Status 200 but a format the reader refuses; the log line names the status as it came, so it
  // reads HTTP 200.
  reply(test::FakeReply{}.with_body(R"({"format":2,"game":null})"));
  create();
  round();
  EXPECT_TRUE(f.logged("time in the game: the site did not answer (HTTP 200); asking again later"));
}

TEST_F(PlayedTest, NullGameIsAnEmptyList) {
  reply(test::FakeReply{}.with_body(R"({"format":1,"game":null})"));
  create();
  round();
  const auto w = watch();
  // loaded tells an answer with no entries from no answer at all, and with no next_fetch this is
  // not retried like a failure.
  EXPECT_TRUE(w.loaded);
  EXPECT_TRUE(w.entries.empty());
  EXPECT_FALSE(w.next_fetch);
  EXPECT_FALSE(f.last_snapshot().body.played);
  EXPECT_TRUE(lines().empty());
}

TEST_F(PlayedTest, RejectedKeySignsOutAndRemovesTheKeyFile) {
  reply(test::FakeReply{}.with_status(401));
  create();
  EXPECT_EQ(round(), now());
  EXPECT_FALSE(f.signed_in());
  EXPECT_FALSE(f.exists("signin.key"));
  EXPECT_TRUE(f.logged(kSignedOutLine));
  EXPECT_EQ(round(), std::nullopt);  // signed out: the idle look, no request
  EXPECT_EQ(requests(), 1u);
}

// The player signed in again with a new key while the request ran: neither a rejection nor an
// answer of the old key touches the new sign-in.
TEST_F(PlayedTest, AnswersForAReplacedKeyChangeNothing) {
  for (const int status : {401, 500, 200}) {
    SCOPED_TRACE(status);
    PlayedRig t;
    t.reply(test::FakeReply{}.with_status(status).with_body(std::string(kGameBody)));
    t.create();
    auto task = t.f.rt.start(played_round(t.f.shared()));
    t.f.rt.drain();  // the round has claimed the fetch and sent its request
    // The key must change after the request has reached the site; changed earlier, the round might
    // send the new key and the answer would no longer be for a replaced one.
    ASSERT_TRUE(t.f.data_host().wait_for_requests(1));
    t.f.state([&](CoordinatorState& s) {
      set_signin_key(community_area(s).sign_in_key, std::string(test::kOtherSiteKey), t.now());
    });
    t.f.finish(task);
    EXPECT_TRUE(t.f.signed_in());
    EXPECT_TRUE(t.f.exists("signin.key"));
    EXPECT_TRUE(t.lines().empty());
    const auto w = t.watch();
    // Status 200 brings a full list, yet loaded stays false; status 500 leaves no retry time and
    // no report, and status 401 leaves key file and sign-in in place.
    EXPECT_FALSE(w.loaded);
    EXPECT_FALSE(w.next_fetch);
    EXPECT_FALSE(w.failure_reported);
  }
}

}  // namespace
}  // namespace kovra::runtime
