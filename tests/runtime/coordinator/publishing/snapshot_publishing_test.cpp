/*
 * Checks that publishing sends a snapshot only when the visible body changed, and that changes of
 * selection, sign-in and window focus wake the loops with new work. A test edits the state with
 * change(), runs follow() where the step stands for a new selection or sign-in, calls publish(),
 * and reads the result through shown(), seq() and take_wakes(). Stored targets, stamped records
 * and the fixture's wall clock together decide whether weather, restart time and queue appear.
 * Reading the wakes also clears them, so the place of each take_wakes() call decides which steps
 * it reports on.
 */
#include "runtime/coordinator/publishing/snapshot_publishing.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_building.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using test::CoordinatorFixture;

// Equals the fixture's starting wall time, so an age given to ago() is exactly the age publishing
// works out, until a test moves the clock.
constexpr std::uint64_t kPublishNow = CoordinatorFixture::kStartUnix;

// Unix seconds `age` seconds before now (after, for a negative age).
std::uint64_t ago(std::int64_t age) {
  // Subtracts in signed arithmetic so that a negative age gives a later stamp: ago(-600) is
  // kPublishNow + 600. An age larger than kPublishNow would wrap in the cast back to unsigned.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(kPublishNow) - age);
}

// The showcase key is filled in because a server without one, and with no catalog key either, has
// no weather target.
core::Server showcase_server(std::string id) {
  core::Server s;
  s.id = std::move(id);
  s.name = "Server " + s.id;
  s.host = "198.51.100.7";
  s.port = 2302;
  s.showcase_key = "showcase-key";
  return s;
}

// A coordinator on a data host with two listed servers, eu-1 selected; every wake that creation
// left pending is taken, so a test sees only the wakes of its own steps.
class Publishing : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before create() so that the coordinator starts with a data host; with none there are no
    // weather or admission targets, and nothing here could wake those loops.
    f.config.data_base_url = "https://data.kovra.test/";
    f.create();
    change([](CoordinatorState& s) {
      s.server_list.servers = {showcase_server("eu-1"), showcase_server("eu-2")};
      s.settings.server_id = "eu-1";
    });
    // One round of following and publishing gives each test a settled start: the first snapshot is
    // out, so later differences of seq() count only the test's own publishes.
    follow();
    publish();
    take_wakes();
  }

  // Edits the state without publishing, so several edits can be put together and judged as one
  // change by the next publish().
  template <class F>
  void change(F&& f_) {
    f.coordinator().with_state(std::forward<F>(f_));
  }
  void publish() { publish_snapshot(f.coordinator()); }
  // What a change of the selection or the sign-in runs where it happens.
  void follow() {
    change([&](CoordinatorState& s) {
      follow_selection(selection_followers(f.coordinator()), SelectionAreas::of(s));
    });
  }
  // Reads the coordinator's current snapshot, while f.snapshots() lists those that were sent; some
  // tests look at both to see that they agree.
  [[nodiscard]] core::Snapshot shown() const { return current_snapshot(f.coordinator()); }
  [[nodiscard]] std::uint64_t seq() const { return shown().seq; }

  // The weather and admission loops have worked on the selected server's documents.
  void targets_are_current() {
    change([&](CoordinatorState& s) {
      // Stores targets worked out from the selection of this moment. A later change of server_id
      // leaves them pointing at the former server, which is how tests make a record belong to
      // another server.
      s.instance_docs.weather_target = showcase_url(f.coordinator(), s);
      s.instance_docs.admission_target = admission_url(f.coordinator(), s);
    });
  }

  // All flags default to false, so Wakes{} means that no loop was woken. Comparing whole values
  // also catches a wake nobody expected, not just a missing one.
  struct Wakes {
    bool weather = false;
    bool admission = false;
    bool played = false;
    bool readiness = false;
    bool live_servers = false;
    bool steam_watch = false;
    bool news = false;
    bool operator==(const Wakes&) const = default;
  };
  // Each try_consume() clears its flag, so a second call reports only wakes raised since the
  // first. The readiness loop is the one behind the plain c.wake.
  Wakes take_wakes() {
    auto& c = f.coordinator();
    return {.weather = c.wake_weather.try_consume(),
            .admission = c.wake_admission.try_consume(),
            .played = c.wake_played.try_consume(),
            .readiness = c.wake.try_consume(),
            .live_servers = c.wake_live_servers.try_consume(),
            .steam_watch = c.wake_steam_watch.try_consume(),
            .news = c.wake_news.try_consume()};
  }

  CoordinatorFixture f;
};

// A publish that builds the same body as the last one must leave no trace: the shown seq, the
// number of sent snapshots and the counter in the state all stay as they were.
TEST_F(Publishing, NothingChangedSendsNothingAndKeepsSeq) {
  const auto before = seq();
  const auto sent = f.snapshots().size();
  publish();
  publish();
  EXPECT_EQ(seq(), before);
  EXPECT_EQ(f.snapshots().size(), sent);
  f.state([&](const CoordinatorState& s) { EXPECT_EQ(s.seq, before); });
}

// The comparison is with the last snapshot and not with older ones, so going back to a former
// value counts as a change too: true gives before + 1, false again gives before + 2.
TEST_F(Publishing, EachChangeSendsTheNextSeq) {
  const auto before = seq();
  change([](CoordinatorState& s) { s.server_list.catalog_outdated = true; });
  publish();
  EXPECT_EQ(seq(), before + 1);
  EXPECT_TRUE(shown().body.catalog_outdated);
  change([](CoordinatorState& s) { s.server_list.catalog_outdated = false; });
  publish();
  EXPECT_EQ(seq(), before + 2);
  const auto& sent = f.snapshots();
  EXPECT_EQ(sent.back().seq, before + 2);
  f.state([&](const CoordinatorState& s) { EXPECT_EQ(s.seq, before + 2); });
}

// The body carries the effective server and not the stored choice. The unlisted "gone" and an
// unset choice both give the first entry, eu-1; an empty list gives none, although the setting
// then says eu-2.
TEST_F(Publishing, ShownServerIsTheSelectedOneElseTheFirstElseNone) {
  EXPECT_EQ(shown().body.settings.server_id, "eu-1");
  change([](CoordinatorState& s) { s.settings.server_id = "eu-2"; });
  publish();
  EXPECT_EQ(shown().body.settings.server_id, "eu-2");
  change([](CoordinatorState& s) { s.settings.server_id = "gone"; });
  publish();
  EXPECT_EQ(shown().body.settings.server_id, "eu-1");
  change([](CoordinatorState& s) { s.settings.server_id.reset(); });
  publish();
  EXPECT_EQ(shown().body.settings.server_id, "eu-1");
  change([](CoordinatorState& s) {
    s.settings.server_id = "eu-2";
    s.server_list.servers.clear();
  });
  publish();
  EXPECT_EQ(shown().body.settings.server_id, std::nullopt);
}

// The readings are fixed and only the stamp varies, so a test can build the same record again and
// compare it by value.
core::Weather weather_at(std::uint64_t observed_at) {
  core::Weather w;
  w.temperature = -3;
  w.sky = core::Sky::Snow;
  w.wind = 4;
  w.observed_at = observed_at;
  return w;
}

// The limit of 600 seconds is inclusive and holds in both directions, so a stamp somewhat ahead of
// this clock is accepted. Age -600 means kPublishNow + 600 and is shown; -601 is one second too
// far and is hidden.
TEST_F(Publishing, WeatherIsShownWithinTenMinutesEitherWay) {
  targets_are_current();
  struct Case {
    std::int64_t age;
    bool shown;
  };
  const Case cases[] = {{0, true}, {600, true}, {601, false}, {-600, true}, {-601, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    change([&](CoordinatorState& s) { s.instance_docs.weather_record = weather_at(ago(c.age)); });
    publish();
    EXPECT_EQ(shown().body.weather.has_value(), c.shown);
  }
}

// The state is not edited between the two publishes. The record is exactly 600 seconds old at
// first and still shown; one second on the wall clock makes it 601, and the next publish drops it
// under a new seq.
TEST_F(Publishing, WeatherGrowingStaleIsAChangeOfItsOwn) {
  targets_are_current();
  change(
      [](CoordinatorState& s) { s.instance_docs.weather_record = weather_at(kPublishNow - 600); });
  publish();
  ASSERT_EQ(shown().body.weather, weather_at(kPublishNow - 600));
  const auto before = seq();
  f.rt.wall.set_unix_seconds(static_cast<std::int64_t>(kPublishNow) + 1);
  publish();
  EXPECT_EQ(seq(), before + 1);
  EXPECT_FALSE(shown().body.weather);
}

// A record counts only while the stored target equals the one worked out for the effective server.
// Choosing eu-2 hides both readings but does not erase them, so going back to eu-1 shows the same
// records again.
TEST_F(Publishing, ReadingsOfAnotherServersDocumentsAreNotShown) {
  targets_are_current();
  change([](CoordinatorState& s) {
    s.instance_docs.weather_record = weather_at(kPublishNow);
    s.instance_docs.status_record =
        core::StatusReading{.next_restart_at = kPublishNow + 3600, .observed_at = kPublishNow};
    s.settings.server_id = "eu-2";
  });
  publish();
  EXPECT_FALSE(shown().body.weather);
  EXPECT_FALSE(shown().body.next_restart_at);

  change([](CoordinatorState& s) { s.settings.server_id = "eu-1"; });
  publish();
  EXPECT_TRUE(shown().body.weather);
  EXPECT_EQ(shown().body.next_restart_at, kPublishNow + 3600);

  // The same server's documents read with another key are not these documents either.
  change([](CoordinatorState& s) { s.instance_docs.weather_target->showcase_key = "old key"; });
  publish();
  EXPECT_FALSE(shown().body.weather);
  // Without a stored target nothing tells which server the record was read for, so it stays hidden
  // even though it is fresh.
  change([](CoordinatorState& s) { s.instance_docs.weather_target.reset(); });
  publish();
  EXPECT_FALSE(shown().body.weather);
}

// Two separate rules apply: the reading is at most 900 seconds away from now in either direction,
// and the restart is later than both now and the stamp. With age -900 the stamp is kPublishNow +
// 900, so a restart at + 1000 is shown, while one at + 900 is hidden although it still lies ahead
// of the clock.
TEST_F(Publishing, NextRestartWithinFifteenMinutesAndStillAhead) {
  targets_are_current();
  struct Case {
    std::int64_t age;
    std::optional<std::uint64_t> restart;
    std::optional<std::uint64_t> shown;
  };
  const Case cases[] = {
      {900, kPublishNow + 60, kPublishNow + 60},
      {901, kPublishNow + 60, std::nullopt},
      {-900, kPublishNow + 1000, kPublishNow + 1000},
      {-900, kPublishNow + 900, std::nullopt},  // not later than the stamp
      {0, kPublishNow, std::nullopt},           // not later than now
      {0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    change([&](CoordinatorState& s) {
      // Both stamps get the same age, so a row tests one age whichever of them a rule looks at.
      s.instance_docs.status_record = core::StatusReading{
          .next_restart_at = c.restart, .published_at = ago(c.age), .observed_at = ago(c.age)};
    });
    publish();
    EXPECT_EQ(shown().body.next_restart_at, c.shown);
  }
}

core::AdmissionReading admission_reading(std::uint64_t observed_at,
                                         std::optional<std::uint32_t> queue) {
  core::AdmissionReading reading;
  reading.observed_at = observed_at;
  reading.state = core::AdmissionReading::Accepting{queue};
  return reading;
}

// The queue has the shortest limit of the three readings, 90 seconds inclusive in either
// direction. The last row is fresh but has no queue, and must show none rather than 0.
TEST_F(Publishing, QueueWithinNinetySecondsOfTheSelectedServer) {
  targets_are_current();
  struct Case {
    std::int64_t age;
    std::optional<std::uint32_t> queue;
    std::optional<std::uint32_t> shown;
  };
  const Case cases[] = {
      {0, 4, 4},
      {90, 4, 4},
      {91, 4, std::nullopt},
      {-90, 4, 4},
      {-91, 4, std::nullopt},
      {0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    change([&](CoordinatorState& s) {
      s.instance_docs.admission_record = admission_reading(ago(c.age), c.queue);
    });
    publish();
    EXPECT_EQ(shown().body.queue, c.shown);
  }
}

TEST_F(Publishing, QueueOfAnotherServerOrAClosedServerIsNotShown) {
  change([](CoordinatorState& s) {
    // The reading is fresh and has a queue of 4, so the only thing that can hide it is the target
    // naming eu-2 while eu-1 is selected.
    s.instance_docs.admission_target =
        AdmissionTarget{"eu-2", "https://data.kovra.test/instances/eu-2/a"};
    s.instance_docs.admission_record = admission_reading(kPublishNow, 4);
  });
  publish();
  EXPECT_FALSE(shown().body.queue);

  // Now the target fits as well, which leaves the NotAccepting state as the one reason for showing
  // no queue.
  targets_are_current();
  change([](CoordinatorState& s) {
    s.instance_docs.admission_record->state =
        core::AdmissionReading::NotAccepting{core::Closed::Restart, kPublishNow};
  });
  publish();
  EXPECT_FALSE(shown().body.queue);
}

// Stamp 0 is just ten seconds away from a clock at -10, so by distance alone these records would
// pass. They must still be left out, because a time before 1970 has no unsigned form to compare
// with.
TEST_F(Publishing, AClockBefore1970LeavesTheClockKeysOut) {
  targets_are_current();
  change([](CoordinatorState& s) {
    s.instance_docs.weather_record = weather_at(0);
    s.instance_docs.status_record = core::StatusReading{.next_restart_at = 100, .observed_at = 0};
    s.instance_docs.admission_record = admission_reading(0, 2);
  });
  // Shows first that the same records are visible ten seconds after 1970 began, so their absence
  // in the second half comes from the clock alone.
  f.rt.wall.set_unix_seconds(10);
  publish();
  ASSERT_TRUE(shown().body.weather);
  ASSERT_TRUE(shown().body.queue);

  f.rt.wall.set_unix_seconds(-10);
  publish();
  EXPECT_FALSE(shown().body.weather);
  EXPECT_FALSE(shown().body.next_restart_at);
  EXPECT_FALSE(shown().body.queue);
}

// A loop is woken when the effective server's target differs from the one it stored. While a game
// runs without focus the wake is withheld but not lost: the stored targets still name eu-1, so the
// same comparison wakes both loops once focus is back.
TEST_F(Publishing, TargetChangesWakeTheirLoopsUnlessThePlayerPlaysInTheBackground) {
  // Nothing worked on yet: both loops have something new.
  follow();
  publish();
  EXPECT_EQ(take_wakes(), (Wakes{.weather = true, .admission = true}));

  targets_are_current();
  follow();
  publish();
  EXPECT_EQ(take_wakes(), Wakes{});

  change([](CoordinatorState& s) {
    s.settings.server_id = "eu-2";
    s.game.game_running = true;
    s.game.window_focused = false;
  });
  follow();
  publish();
  EXPECT_EQ(take_wakes(), Wakes{});

  change([](CoordinatorState& s) { s.game.window_focused = true; });
  follow();
  publish();
  EXPECT_EQ(take_wakes(), (Wakes{.weather = true, .admission = true}));
}

// The played list belongs to one sign-in, told apart by sign_in_counter. The server stays eu-1
// throughout, so the raised counter is the only reason for follow() to empty the list and ask for
// a new one.
TEST_F(Publishing, ANewSignInEmptiesThePlayedListAndWakesItsLoop) {
  // SetUp has already run follow(), so the watch knows this sign-in and server, and the first
  // follow() below finds nothing new and wakes nothing.
  f.state([](const CoordinatorState& s) { EXPECT_TRUE(s.community.played_watch.set); });
  change([&](CoordinatorState& s) {
    s.community.sign_in_key.key = "key";
    s.community.played_watch.loaded = true;
    // Ties the entries to the present sign-in, so that they are shown once the key is set.
    s.community.played_watch.loaded_counter = s.community.sign_in_key.sign_in_counter;
    s.community.played_watch.entries = {
        {.server = "eu-1", .seconds = 3600, .last_seen = kPublishNow}};
    s.community.played_watch.last_fetch = f.rt.clock.now();
    s.community.played_watch.failure_reported = true;
    // Cleared here so that the true value checked at the end can only come from the new sign-in.
    s.community.played_watch.refresh = false;
  });
  follow();
  publish();
  EXPECT_EQ(shown().body.played, (core::Played{3600, kPublishNow}));
  EXPECT_FALSE(take_wakes().played);

  change([](CoordinatorState& s) { ++s.community.sign_in_key.sign_in_counter; });
  follow();
  publish();
  EXPECT_FALSE(shown().body.played);
  EXPECT_TRUE(take_wakes().played);
  f.state([&](const CoordinatorState& s) {
    EXPECT_FALSE(s.community.played_watch.loaded);
    EXPECT_TRUE(s.community.played_watch.entries.empty());
    EXPECT_FALSE(s.community.played_watch.failure_reported);
    EXPECT_FALSE(s.community.played_watch.next_fetch);
    // The spacing of requests outlives the sign-in.
    EXPECT_EQ(s.community.played_watch.last_fetch, f.rt.clock.now());
    EXPECT_TRUE(s.community.played_watch.refresh);
    EXPECT_EQ(s.community.played_watch.counter, s.community.sign_in_key.sign_in_counter);
    EXPECT_EQ(s.community.played_watch.server_id, "eu-1");
  });
}

// The window still has focus here, yet the played loop is not woken: a running game is enough to
// hold it back, while weather and admission wait only if focus is elsewhere too. The refresh mark
// stays set, so the need for a new list is remembered.
TEST_F(Publishing, ANewSignInDuringAGameWakesNothing) {
  change([](CoordinatorState& s) {
    s.game.game_running = true;
    ++s.community.sign_in_key.sign_in_counter;
  });
  follow();
  publish();
  EXPECT_FALSE(take_wakes().played);
  f.state([](const CoordinatorState& s) { EXPECT_TRUE(s.community.played_watch.refresh); });
}

// The list can hold entries of several servers, and the selection decides which one is shown. With
// only eu-2 in it eu-1 shows nothing; after the switch the 60 seconds appear at once, while
// refresh asks for a newer list.
TEST_F(Publishing, AnotherServerKeepsThePlayedListButAsksForItAgain) {
  change([](CoordinatorState& s) {
    s.community.sign_in_key.key = "key";
    s.community.played_watch.loaded = true;
    s.community.played_watch.loaded_counter = s.community.sign_in_key.sign_in_counter;
    s.community.played_watch.entries = {
        {.server = "eu-2", .seconds = 60, .last_seen = std::nullopt}};
    s.community.played_watch.refresh = false;
  });
  follow();
  publish();
  EXPECT_FALSE(shown().body.played);  // no entry for eu-1

  change([](CoordinatorState& s) { s.settings.server_id = "eu-2"; });
  follow();
  publish();
  EXPECT_EQ(shown().body.played, (core::Played{60, std::nullopt}));
  EXPECT_TRUE(take_wakes().played);
  f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(s.community.played_watch.refresh);
    EXPECT_EQ(s.community.played_watch.server_id, "eu-2");
  });
}

// follow() is not called, so what is hidden here is decided by publishing itself. Loaded lists
// with the right counter are not enough: as long as no sign-in key is set, neither appears.
TEST_F(Publishing, PlayedAndStaffOnlyWhileSignedInWithListsOfThisSignIn) {
  change([](CoordinatorState& s) {
    const auto counter = s.community.sign_in_key.sign_in_counter;
    s.community.played_watch.loaded = true;
    s.community.played_watch.loaded_counter = counter;
    s.community.played_watch.entries = {
        {.server = "eu-1", .seconds = 5, .last_seen = std::nullopt}};
    s.community.staff_watch.loaded = true;
    s.community.staff_watch.counter = counter;
    s.community.staff_watch.staff = core::StaffDocument{
        .entries = {{.id = "eu-1", .categories = {"admin"}, .actions = {"kick"}}},
        .superadmin = false};
  });
  publish();
  EXPECT_FALSE(shown().body.played);  // signed out
  EXPECT_FALSE(shown().body.staff);

  change([](CoordinatorState& s) { s.community.sign_in_key.key = "key"; });
  publish();
  EXPECT_EQ(shown().body.played, (core::Played{5, std::nullopt}));
  EXPECT_EQ(shown().body.staff, (core::Staff{false, {"admin"}, {"kick"}}));

  // One step away from the sign-in's counter makes this the list of another sign-in, so it is
  // hidden although it is loaded and has an entry for eu-1.
  change([](CoordinatorState& s) { s.community.staff_watch.counter += 1; });
  publish();
  EXPECT_FALSE(shown().body.staff);
}

// Items, problem and start belong to the server the job is for, so they are withheld while eu-1 is
// selected. supported and running hold whatever server is selected, and stay visible.
TEST_F(Publishing, ModsJobOfAnotherServerShowsNoItemsNoProblemAndNoStart) {
  change([](CoordinatorState& s) {
    s.mods.mods_server_id = "eu-2";
    s.mods.mods_progress["123"] = {
        .downloaded = 1, .total = 2, .state_bits = 0x11, .failed = false};
    s.mods.mods_problem = core::ModsJobProblem{core::ModsJobProblem::Stalled{}};
    s.evaluation.steam_api_present = true;
    s.mods.mods_request.emplace();
    s.mods.mods_request->server_id = "eu-2";
  });
  publish();
  auto job = shown().body.mods_job;
  EXPECT_TRUE(job.items.empty());
  EXPECT_FALSE(job.problem);
  EXPECT_FALSE(job.steam_starting);
  EXPECT_TRUE(job.supported);
  EXPECT_TRUE(job.running);

  // A job with no server is not eu-1's job either, so its items stay hidden; an unset id does not
  // match just any selection.
  change([](CoordinatorState& s) { s.mods.mods_server_id.reset(); });
  publish();
  EXPECT_TRUE(shown().body.mods_job.items.empty());

  change([](CoordinatorState& s) { s.mods.mods_server_id = "eu-1"; });
  publish();
  job = shown().body.mods_job;
  EXPECT_EQ(job.items.size(), 1u);
  EXPECT_TRUE(job.problem);
}

// An empty list leaves no effective server, and the job names none; the two absences count as
// equal, so the item is shown.
TEST_F(Publishing, ModsJobOfNoServerWithNoServerSelectedIsShown) {
  change([](CoordinatorState& s) {
    s.server_list.servers.clear();
    s.mods.mods_progress["123"] = {};
  });
  publish();
  EXPECT_EQ(shown().body.mods_job.items.size(), 1u);
}

// ---- the news list ---------------------------------------------------------------------------

core::NewsFeed site_feed_of(std::vector<std::string> ids) {
  core::NewsFeed feed;
  std::uint64_t date = 1000;
  for (auto& id : ids) {
    core::FeedPost post;
    post.id = std::move(id);
    post.date = date--;
    post.texts["en"].title = "Title " + post.id;
    feed.posts.push_back(std::move(post));
  }
  return feed;
}

// Puts order and read state into one comparable list: an unread post reads "site:a unread", a read
// one just "site:a".
std::vector<std::string> shown_ids(const core::Snapshot& snapshot) {
  std::vector<std::string> ids;
  for (const auto& post : snapshot.body.news.posts) {
    ids.push_back(post.id + (post.unread ? " unread" : ""));
  }
  return ids;
}

// Each step touches another part of the store, namely read marks, feed, loading flag and source
// status, and must cost exactly one seq. None of them raises news.generation, yet every one has to
// be noticed.
TEST_F(Publishing, EveryChangeOfTheNewsStoreReachesTheScreen) {
  change([](CoordinatorState& s) { s.community.news.site.feed = site_feed_of({"a", "b"}); });
  publish();
  EXPECT_EQ(shown_ids(shown()), (std::vector<std::string>{"site:a unread", "site:b unread"}));

  auto before = seq();
  // Read marks hold the prefixed id that the snapshot shows, site:b, and not the plain b of the
  // feed.
  change([](CoordinatorState& s) { s.community.news.read_marks.read.insert("site:b"); });
  publish();
  EXPECT_EQ(seq(), before + 1);
  EXPECT_EQ(shown_ids(shown()), (std::vector<std::string>{"site:a unread", "site:b"}));

  change([](CoordinatorState& s) { s.community.news.site.feed = site_feed_of({"c"}); });
  publish();
  EXPECT_EQ(seq(), before + 2);
  EXPECT_EQ(shown_ids(shown()), (std::vector<std::string>{"site:c unread"}));

  change([](CoordinatorState& s) { s.community.news_loading = true; });
  publish();
  EXPECT_EQ(seq(), before + 3);
  EXPECT_TRUE(shown().body.news.loading);

  change([](CoordinatorState& s) { s.community.news.site.status.outdated = true; });
  publish();
  EXPECT_EQ(seq(), before + 4);
  EXPECT_TRUE(shown().body.news.site.outdated);
}

TEST_F(Publishing, ANewsStoreThatChangedBackSendsNothing) {
  change([](CoordinatorState& s) { s.community.news.site.feed = site_feed_of({"a"}); });
  publish();
  const auto before = seq();
  // Set and cleared between two publishes: the rebuilt list equals the one sent.
  change([](CoordinatorState& s) {
    s.community.news_loading = true;
    s.community.news_loading = false;
    // Raised with the content unchanged, so whether to send must depend on what the list holds and
    // not on this counter.
    ++s.community.news.generation;
  });
  publish();
  EXPECT_EQ(seq(), before);
  // Another copy of the same document is the same list.
  change([](CoordinatorState& s) { s.community.news.site.feed = site_feed_of({"a"}); });
  publish();
  EXPECT_EQ(seq(), before);
}

TEST_F(Publishing, TheSentNewsListOutlivesChangesOfOtherKeys) {
  change([](CoordinatorState& s) { s.community.news.site.feed = site_feed_of({"a", "b"}); });
  publish();
  change([](CoordinatorState& s) { s.community.news.read_marks.read.insert("site:a"); });
  publish();
  for (int i = 0; i < 3; ++i) {
    // With i at 0, 1 and 2 the flag goes true, false, true, so each round really changes the body
    // and sends a snapshot whose news must still be the latest list.
    change([&](CoordinatorState& s) { s.server_list.catalog_outdated = i % 2 == 0; });
    publish();
    EXPECT_EQ(shown_ids(shown()), (std::vector<std::string>{"site:a", "site:b unread"}));
  }
  // Whatever publishing kept to itself, the value sent is what the state shows.
  const auto sent = shown();
  // Built from the state alone, so it gives the reference for lists that publishing may have
  // carried over from earlier snapshots.
  const auto expected = f.state([&](const CoordinatorState& s) {
    return build_snapshot(s, f.coordinator().config.relay_address, f.coordinator().uptime());
  });
  EXPECT_EQ(sent.body.news, expected.body.news);
  EXPECT_EQ(sent.body.servers, expected.body.servers);
  EXPECT_EQ(sent.body.launcher, expected.body.launcher);
  EXPECT_EQ(sent.body.catalog_outdated, expected.body.catalog_outdated);
}

// ---- focus ----------------------------------------------------------------------------------

TEST_F(Publishing, LosingFocusWithoutAGamePublishesNothing) {
  // An unchanged seq proves little by itself, because a publish without a change keeps it too; the
  // missing weather wake below is what tells that none ran.
  const auto before = seq();
  set_window_focus(f.coordinator(), false);
  EXPECT_EQ(seq(), before);
  // A publish would have woken the weather loop for its first target.
  EXPECT_EQ(take_wakes(), (Wakes{.readiness = true}));
  f.state([](const CoordinatorState& s) { EXPECT_FALSE(s.game.window_focused); });
}

TEST_F(Publishing, GainingFocusAlwaysPublishes) {
  set_window_focus(f.coordinator(), false);
  // Drops the readiness wake of losing focus, so the comparison below covers the gain alone.
  // Weather and admission are in it because this test stores no targets.
  take_wakes();
  set_window_focus(f.coordinator(), true);
  EXPECT_EQ(take_wakes(), (Wakes{.weather = true,
                                 .admission = true,
                                 .readiness = true,
                                 .live_servers = true,
                                 .steam_watch = true}));
}

TEST_F(Publishing, FocusDuringAGameChangesRestingAndPublishes) {
  change([](CoordinatorState& s) { s.game.game_running = true; });
  // Sends whatever the start of the game itself changes before the count begins, so the two steps
  // below belong to focus alone: resting turns on at before + 1 and off at before + 2.
  publish();
  const auto before = seq();
  set_window_focus(f.coordinator(), false);
  EXPECT_EQ(seq(), before + 1);
  EXPECT_TRUE(shown().body.resting);
  set_window_focus(f.coordinator(), true);
  EXPECT_EQ(seq(), before + 2);
  EXPECT_FALSE(shown().body.resting);
}

// The window counts as focused from the start, so this call changes nothing and does not even wake
// the readiness loop.
TEST_F(Publishing, AnUnchangedFocusDoesNothing) {
  set_window_focus(f.coordinator(), true);
  EXPECT_EQ(take_wakes(), Wakes{});
}

// Current targets rule out a changed address as the cause, so the weather wake must come from the
// held round. Each mark is cleared when its loop is woken, so the round is released once.
TEST_F(Publishing, GainingFocusDuringAGameReleasesHeldRounds) {
  targets_are_current();
  change([](CoordinatorState& s) {
    s.game.game_running = true;
    // Written straight into the state, so no focus handling runs before set_window_focus() below.
    s.game.window_focused = false;
    s.community.news_round_held = true;
    s.instance_docs.weather_round_held = true;
  });
  set_window_focus(f.coordinator(), true);
  const auto wakes = take_wakes();
  EXPECT_TRUE(wakes.news);
  EXPECT_TRUE(wakes.weather);
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(s.community.news_round_held);
    EXPECT_FALSE(s.instance_docs.weather_round_held);
  });
}

// The same marks and the same gain of focus as in the test before, but without a running game: the
// marks are left in place and neither loop is woken for them.
TEST_F(Publishing, HeldRoundsStayHeldWhenNoGameRuns) {
  targets_are_current();
  change([](CoordinatorState& s) {
    s.game.window_focused = false;
    s.community.news_round_held = true;
    s.instance_docs.weather_round_held = true;
  });
  set_window_focus(f.coordinator(), true);
  const auto wakes = take_wakes();
  EXPECT_FALSE(wakes.news);
  EXPECT_FALSE(wakes.weather);
  f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(s.community.news_round_held);
    EXPECT_TRUE(s.instance_docs.weather_round_held);
  });
}

}  // namespace
}  // namespace kovra::runtime
