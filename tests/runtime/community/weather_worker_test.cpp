/*
 * Runs weather rounds against signed world and status documents served by a fake host. A round
 * picks the target server and its key, fetches world first and status second, checks each and
 * stores the results in the instance documents area, from which the snapshot is filled. Tests swap
 * the replies between rounds to see what is replaced, kept or cleared, and compare the log lines
 * since creation. The tests also change selection, keys or window focus, because a round must not
 * store or fetch for a target that no longer holds.
 */
#include "runtime/community/weather_worker.h"

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/core/crypto/test_signer.h"
#include "tests/runtime/community/community_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::testing::make_envelope;
using core::testing::TestSigner;
using test::listed_server;

constexpr std::uint64_t kWeatherNow = test::CoordinatorFixture::kStartUnix;  // 2026-01-01T00:00:00Z
// The fractions are there to show rounding: 12.4 becomes 12 and 3.5 becomes 4 in the stored
// weather.
constexpr std::string_view kRain =
    R"({"sky":"rain","temperature":{"now":12.4},"weather":{"windSpeed":{"now":3.5}}})";
constexpr std::string_view kSnow =
    R"({"sky":"snow","temperature":{"now":-3},"weather":{"windSpeed":{"now":1}}})";
// Two hours after the start time, so the expected restart is the start plus 7200 s.
constexpr std::string_view kRestartData = R"({"nextRestartAt":"2026-01-01T02:00:00Z"})";

// A signed instance document observed at the start time and published `published_secs` later.
std::string document(const TestSigner& signer, std::string_view schema, int version,
                     std::string_view instance, int published_secs, std::string_view data) {
  // Doubled braces are literal ones for fmt. The offset is split into minutes and seconds, so 90
  // gives 00:01:30; it must stay below 3600, as the hour is fixed. The text built here is the
  // whole payload, not only a header.
  const auto header = fmt::format(
      R"({{"schema":"{}","version":{},"instance":"{}","observedAt":"2026-01-01T00:00:00Z","publishedAt":"2026-01-01T00:{:02}:{:02}Z","data":{}}})",
      schema, version, instance, published_secs / 60, published_secs % 60, data);
  return make_envelope(signer, header);
}

struct WeatherTest : ::testing::Test {
  test::CommunityFixture f;
  TestSigner signer;
  // Its key is in neither the server list nor the catalog, so whatever it signs must be rejected.
  TestSigner stranger;
  std::vector<std::string> lines() { return f.lines_since_mark(); }

  // eu-1 and eu-2 listed, eu-1 with its own key, the catalog's key for eu-2.
  void create(std::optional<std::string> selected = std::string("eu-1")) {
    f.data_host();
    f.create();
    f.state([&](CoordinatorState& s) {
      // eu-1 has its own key and eu-2 has none. The catalog's key is the same signer's, so one
      // signer can make valid documents for both servers.
      server_list_area(s).servers = {listed_server("eu-1", signer.key_text()),
                                     listed_server("eu-2")};
      server_list_area(s).catalog_showcase_key = signer.key_text();
      settings_area(s).server_id = std::move(selected);
    });
    // Drops what creation logged, so tests can compare the complete list of lines.
    f.mark_log();
  }
  void world(const std::string& instance, test::FakeReply reply) {
    f.data_host().set_reply(fmt::format("/instances/{}/world.json", instance), std::move(reply));
  }
  void status(const std::string& instance, test::FakeReply reply) {
    f.data_host().set_reply(fmt::format("/instances/{}/status.json", instance), std::move(reply));
  }
  // World documents use version 1 and status documents version 2. The published offset decides
  // which of two documents is newer; the observed time stays the same.
  test::FakeReply world_doc(int published, std::string_view data = kRain,
                            const std::string& instance = "eu-1") {
    return test::FakeReply{}.with_body(document(signer, "world", 1, instance, published, data));
  }
  test::FakeReply status_doc(int published, std::string_view data = kRestartData,
                             const std::string& instance = "eu-1") {
    return test::FakeReply{}.with_body(document(signer, "status", 2, instance, published, data));
  }
  static test::FakeReply missing() { return test::FakeReply{}.with_status(404); }

  void round() {
    auto task = f.start_void(weather_once(f.shared()));
    f.finish(task);
    ASSERT_TRUE(task->done());
  }
  std::optional<core::Weather> weather() {
    return f.state([](const CoordinatorState& s) { return instance_docs_area(s).weather_record; });
  }
  // Counts whole lines that are equal, not lines that contain the text.
  std::size_t count(std::string_view line) {
    const auto logged = lines();
    return static_cast<std::size_t>(std::count(logged.begin(), logged.end(), std::string(line)));
  }
};

// The last field is the observed time, not the published one, so a document published 30 s later
// still yields the start time.
const core::Weather kRainWeather{12, core::Sky::Rain, 4, kWeatherNow};
const core::Weather kSnowWeather{-3, core::Sky::Snow, 1, kWeatherNow};

TEST_F(WeatherTest, ReadsBothDocumentsOfTheShownServer) {
  create();
  world("eu-1", world_doc(30));
  status("eu-1", status_doc(30));
  round();
  EXPECT_EQ(weather(), kRainWeather);
  const auto shown = f.last_snapshot().body;
  EXPECT_EQ(shown.weather, kRainWeather);
  EXPECT_EQ(shown.next_restart_at, kWeatherNow + 7200);
  // A round that succeeds logs nothing.
  EXPECT_TRUE(lines().empty());
}

// Without a selection the first server is read; a server without its own key is read with the
// catalog's.
TEST_F(WeatherTest, FirstServerAndTheCatalogsKey) {
  // No server is selected, so the round falls back to the first in the list, eu-1.
  create(std::nullopt);
  world("eu-1", world_doc(30));
  round();
  EXPECT_EQ(weather(), kRainWeather);

  f.state([](CoordinatorState& s) { settings_area(s).server_id = "eu-2"; });
  // The document also has to name eu-2 as its instance, so the default of the helper is not used
  // here.
  world("eu-2", world_doc(30, kSnow, "eu-2"));
  status("eu-2", status_doc(30, kRestartData, "eu-2"));
  round();
  EXPECT_EQ(weather(), kSnowWeather);
  EXPECT_EQ(f.last_snapshot().body.next_restart_at, kWeatherNow + 7200);
}

TEST_F(WeatherTest, OlderWorldDocumentIsIgnoredAndAnEqualOneReplaces) {
  create();
  world("eu-1", world_doc(30, kRain));
  status("eu-1", status_doc(30));
  round();
  // Published at 20 s against the held 30 s, so it is older and ignored. The later one at 30 s is
  // equal and replaces it: only strictly older documents are refused.
  world("eu-1", world_doc(20, kSnow));
  round();
  EXPECT_EQ(weather(), kRainWeather);
  world("eu-1", world_doc(30, kSnow));
  round();
  EXPECT_EQ(weather(), kSnowWeather);
  // Ignoring an older document is not a failure and is not logged.
  EXPECT_TRUE(lines().empty());
}

TEST_F(WeatherTest, SameFailureLogsOnceAndAgainAfterASuccess) {
  create();
  world("eu-1", missing());
  status("eu-1", status_doc(30));
  const std::string line = "weather: eu-1 not on the showcase";
  round();
  round();
  // Two rounds with the same failure give one line; the second is suppressed until a success comes
  // in between.
  EXPECT_EQ(count(line), 1u);
  EXPECT_FALSE(weather());
  world("eu-1", world_doc(30));
  round();
  world("eu-1", missing());
  round();
  EXPECT_EQ(count(line), 2u);
  EXPECT_FALSE(weather());  // not found: none, whatever was held
}

TEST_F(WeatherTest, MissingStatusUnsetsTheNextRestartOnly) {
  create();
  world("eu-1", world_doc(30));
  status("eu-1", status_doc(30));
  round();
  status("eu-1", missing());
  round();
  // The two documents are independent: losing the status clears its record and the restart time,
  // while the weather stays.
  EXPECT_EQ(weather(), kRainWeather);
  EXPECT_FALSE(f.state(
      [](const CoordinatorState& s) { return instance_docs_area(s).status_record.has_value(); }));
  EXPECT_FALSE(f.last_snapshot().body.next_restart_at);
  EXPECT_EQ(lines(), std::vector<std::string>{"status: eu-1 not on the showcase"});
}

TEST_F(WeatherTest, RejectedAndEmptyDocumentsSayWhy) {
  create();
  world("eu-1", test::FakeReply{}.with_body(
                    document(stranger, "world", 1, "eu-1", 30, kRain)));  // another key
  // Signed correctly but without a restart time. The record is kept with an empty time, unlike a
  // rejected document, which leaves no record.
  status("eu-1", status_doc(30, "{}"));
  round();
  EXPECT_FALSE(weather());
  const auto status_held =
      f.state([](const CoordinatorState& s) { return instance_docs_area(s).status_record; });
  ASSERT_TRUE(status_held);
  EXPECT_FALSE(status_held->next_restart_at);
  EXPECT_EQ(lines(), (std::vector<std::string>{"weather: eu-1 rejected: BadSignature",
                                               "status: eu-1 no next restart in it"}));
  // Now the roles change: the world document is valid but empty, and the status is no envelope at
  // all. The latter also removes the record held from the first round.
  world("eu-1", world_doc(30, "{}"));
  status("eu-1", test::FakeReply{}.with_body("not a document"));
  round();
  EXPECT_FALSE(f.state(
      [](const CoordinatorState& s) { return instance_docs_area(s).status_record.has_value(); }));
  // Two lines from the first round and two from this one: a new reason for the same document is
  // logged even without a success in between.
  EXPECT_EQ(lines().size(), 4u);
  EXPECT_TRUE(f.logged("weather: eu-1 no weather in it"));
  EXPECT_TRUE(f.logged("status: eu-1 rejected: NotEnvelope"));
}

// A failed fetch keeps what is held; the line carries the failure's text.
TEST_F(WeatherTest, FetchThatFailsKeepsTheHeldValues) {
  create();
  world("eu-1", world_doc(30));
  status("eu-1", status_doc(30));
  round();
  world("eu-1", test::FakeReply{}.with_stall());
  status("eu-1", test::FakeReply{}.with_stall());
  auto task = f.start_void(weather_once(f.shared()));
  f.rt.drain();
  // Two requests come from the first round and the third is the stalled world document. The status
  // is requested only once that one has timed out, so the fourth appears after 30 s and needs
  // another 30 s of its own.
  ASSERT_TRUE(f.data_host().wait_for_requests(3));
  f.rt.advance(30s);
  ASSERT_TRUE(f.data_host().wait_for_requests(4));
  f.rt.advance(30s);
  f.finish(task);
  ASSERT_TRUE(task->done());
  EXPECT_EQ(weather(), kRainWeather);
  EXPECT_TRUE(f.state(
      [](const CoordinatorState& s) { return instance_docs_area(s).status_record.has_value(); }));
  // The order follows the fetch order, world before status.
  EXPECT_EQ(lines(), (std::vector<std::string>{"weather: eu-1 not read: timed out",
                                               "status: eu-1 not read: timed out"}));
}

TEST_F(WeatherTest, HeldBackWhileThePlayerPlaysInTheBackground) {
  create();
  world("eu-1", world_doc(30));
  // Both conditions are needed for a round to be held back: the game runs and the window has no
  // focus.
  f.state([](CoordinatorState& s) {
    game_area(s).game_running = true;
    game_area(s).window_focused = false;
  });
  round();
  EXPECT_TRUE(f.data_host().requests().empty());
  EXPECT_TRUE(
      f.state([](const CoordinatorState& s) { return instance_docs_area(s).weather_round_held; }));
  // Bringing the window to the front runs the skipped round at once.
  set_window_focus(f.coordinator(), true);
  // Consumes the wake signal that the focus change raised. No worker loop acts on it here, so the
  // test runs the round itself.
  EXPECT_TRUE(f.coordinator().wake_weather.try_consume());
  round();
  EXPECT_FALSE(
      f.state([](const CoordinatorState& s) { return instance_docs_area(s).weather_round_held; }));
  EXPECT_EQ(weather(), kRainWeather);
}

// The selected server changes while the documents are fetched: nothing of them is kept.
TEST_F(WeatherTest, TargetChangedMidRoundKeepsNothing) {
  create();
  world("eu-1", world_doc(30));
  status("eu-1", status_doc(30));
  auto task = f.start_void(weather_once(f.shared()));
  f.rt.drain();
  // Waits until the world document has been requested, so the selection changes in the middle of
  // the round and not before it.
  ASSERT_TRUE(f.data_host().wait_for_requests(1));
  f.state([](CoordinatorState& s) { settings_area(s).server_id = "eu-2"; });
  f.finish(task);
  EXPECT_FALSE(weather());
  // The round checks its target again after the first document and stops, so the status is never
  // requested.
  EXPECT_EQ(f.requests_to("/instances/eu-1/status.json"), 0u);
}

// Neither the server nor the catalog names a key any more: no target, and what was held goes.
TEST_F(WeatherTest, NoTargetWithoutAKey) {
  create();
  world("eu-1", world_doc(30));
  round();
  // Remembers the count so far, because the first round already sent requests and only further
  // ones matter.
  const auto asked = f.data_host().requests().size();
  f.state([](CoordinatorState& s) {
    // Both sources have to go. With just the server's key removed, the round would fall back to
    // the catalog's key and still have a target.
    server_list_area(s).servers = {listed_server("eu-1")};
    server_list_area(s).catalog_showcase_key.reset();
  });
  round();
  EXPECT_EQ(f.data_host().requests().size(), asked);
  EXPECT_FALSE(weather());
  EXPECT_FALSE(f.state(
      [](const CoordinatorState& s) { return instance_docs_area(s).weather_target.has_value(); }));
  EXPECT_FALSE(f.last_snapshot().body.weather);
}

}  // namespace
}  // namespace kovra::runtime
