/*
 * Checks the connection checkup from its small helpers up to whole runs. The helper tests cover
 * date headers, probe outcomes, watched host names, admission freshness and the choice of mods.
 * The fixture tests write the server list and settings, create the coordinator, start run_checkup
 * and let drive() alternate pool jobs with network completions until it ends. Results are read
 * both from the state and from the last snapshot, since a finished or abandoned checkup must look
 * the same in both. The time limit and cancel tests leave the jobs waiting in the pool, so only
 * the clock or the signal can end the run.
 */
#include "runtime/network/checkup.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <asio/executor_work_guard.hpp>
#include <chrono>
#include <string>

#include "core/catalog/instance_documents.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/udp_game_server_fake.h"

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::HttpProbe;
using core::ProbeOutcome;

// A valid document with an empty list, written by SetUp() as the default for tests that need no
// server.
constexpr std::string_view kNoServers = R"({"servers": []})";

// Runs the checkup's work: the pool's jobs as they come and the network's completions, until the
// operation has ended.
template <class T>
void drive(test::CoordinatorFixture& f, const test::Finished<T>& run) {
  // At most 200 steps, so a run that hangs fails the assertion below. After each pool job the loop
  // goes back to draining, because the job's completion may queue the next one.
  for (int step = 0; step < 200 && !run.done(); ++step) {
    f.rt.drain();
    if (f.rt.pool.run_next()) {
      continue;
    }
    // The drain above may have ended the run while the pool was empty. Without this check the loop
    // would then wait up to ten seconds for a completion that is not coming.
    if (!run.done()) {
      // An HTTP completion arrives from the request's own thread: wait for it, bounded.
      f.rt.io.restart();
      // An io_context that ran out of work counts as stopped, hence the restart above. The guard
      // keeps it from running out again, so run_one_for really waits for the request's thread to
      // post its completion instead of returning at once.
      const auto guard = asio::make_work_guard(f.rt.io);
      (void)f.rt.io.run_one_for(10s);
    }
  }
  // A failed assertion here returns from drive() only; the calling test goes on with its next
  // line.
  ASSERT_TRUE(run.done());
}

TEST(UsableDateHeader, OnlyVisibleAsciiAndTabs) {
  struct Case {
    std::optional<std::string> header;
    std::optional<std::string> kept;
  };
  // One unusable byte rejects the whole header, it is not cut out: 0x7f, 0x01 and the two UTF-8
  // bytes of an accented letter each give nullopt. An empty header is kept as empty, which is
  // distinct from an absent one.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"Mon, 14 Dec 2026 10:00:00 GMT", "Mon, 14 Dec 2026 10:00:00 GMT"},
      {"Mon,\t14 Dec", "Mon,\t14 Dec"},
      {std::string("Mon\x7f"), std::nullopt},
      {std::string("Mon\x01"), std::nullopt},
      {std::string("Mon \xc3\xa9"), std::nullopt},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usable_date_header(c.header), c.kept) << c.header.value_or("<none>");
  }
}

// An HTTP error status still proves that the host was reached, so 500 and 404 count as answered.
// An unusable date costs only the date and not the outcome.
TEST(ProbeFromOutcome, AnyStatusAnswersAndFailuresTakeTheirKind) {
  EXPECT_EQ(probe_from_outcome(platform::HttpAnswer{500, {}, "Tue"}),
            (HttpProbe{ProbeOutcome::Answered, "Tue"}));
  EXPECT_EQ(probe_from_outcome(platform::HttpAnswer{404, {}, std::string("a\x02")}),
            (HttpProbe{ProbeOutcome::Answered, std::nullopt}));
  // The error kind stays Connect in each case, so the different outcomes below can come only from
  // the failure kind.
  const auto failed = [](platform::HttpFailureKind kind) {
    return platform::HttpFailed{"x",
                                platform::HttpError{platform::HttpErrorKind::Connect, {}, kind}};
  };
  EXPECT_EQ(probe_from_outcome(failed(platform::HttpFailureKind::Dns)).outcome, ProbeOutcome::Dns);
  EXPECT_EQ(probe_from_outcome(failed(platform::HttpFailureKind::Tls)).outcome, ProbeOutcome::Tls);
  EXPECT_EQ(probe_from_outcome(failed(platform::HttpFailureKind::Refused)).outcome,
            ProbeOutcome::Refused);
  // A failure without error details has no kind to map and becomes the general Failed, as a
  // cancelled request does.
  EXPECT_EQ(probe_from_outcome(platform::HttpFailed{"larger than 0 bytes", std::nullopt}).outcome,
            ProbeOutcome::Failed);
  EXPECT_EQ(probe_from_outcome(platform::HttpCancelled{}).outcome, ProbeOutcome::Failed);
}

TEST(CheckupHostNames, AddsTheDataHostAndAServerHostThatIsAName) {
  const std::vector<std::string> fixed(std::begin(kCheckupWatchedHosts),
                                       std::end(kCheckupWatchedHosts));
  struct Case {
    std::optional<std::string> data;
    std::optional<std::string> server;
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {}},
      {"https://Data.Example:443/catalog.json", std::nullopt, {"data.example"}},
      {std::nullopt, "play.example.org", {"play.example.org"}},
      {std::nullopt, "198.51.100.7", {}},
      {std::nullopt, "2001:db8::1", {}},
      {"https://d.example/", "eu.example", {"d.example", "eu.example"}},
  };
  for (const auto& c : cases) {
    // Whole vectors are compared, so the order counts too: the fixed hosts, then the data host,
    // then the server's host.
    auto want = fixed;
    want.insert(want.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(checkup_host_names(c.data, c.server), want) << c.server.value_or("-");
  }
}

// The record carries the time 1000 and counts within 90 on either side, limits included: 910 and
// 1090 give Open, 909 and 1091 give Unknown. A missing clock, another server or no chosen server
// also gives Unknown, so a stale or foreign record is not reported as Open or Closed.
TEST(CheckupAdmission, CountsOnlyTheChosenServersFreshRecord) {
  CoordinatorState state;
  state.instance_docs.admission_target = AdmissionTarget{"eu-1", "https://d.example/a.json"};
  state.instance_docs.admission_record =
      core::AdmissionReading{1000, core::AdmissionReading::Accepting{}};
  const std::optional<std::string> eu1 = "eu-1";
  EXPECT_EQ(checkup_admission(state, eu1, 1090), core::ServerAdmission::Open);
  EXPECT_EQ(checkup_admission(state, eu1, 910), core::ServerAdmission::Open);
  EXPECT_EQ(checkup_admission(state, eu1, 1091), core::ServerAdmission::Unknown);
  EXPECT_EQ(checkup_admission(state, eu1, 909), core::ServerAdmission::Unknown);
  EXPECT_EQ(checkup_admission(state, eu1, std::nullopt), core::ServerAdmission::Unknown);
  EXPECT_EQ(checkup_admission(state, std::string("eu-2"), 1000), core::ServerAdmission::Unknown);
  EXPECT_EQ(checkup_admission(state, std::nullopt, 1000), core::ServerAdmission::Unknown);
  // Server and time stay valid and only the reading changes, so Closed comes from the record's
  // state alone.
  state.instance_docs.admission_record->state = core::AdmissionReading::NotAccepting{};
  EXPECT_EQ(checkup_admission(state, eu1, 1000), core::ServerAdmission::Closed);
}

class CheckupTest : public ::testing::Test {
 protected:
  test::CoordinatorFixture f;
  std::unique_ptr<test::HttpsFake> steam;

  // Writes the files but leaves create() to each test, which can first replace servers.json, add
  // settings.json or change the config.
  void SetUp() override {
    f.write("servers.json", kNoServers);
    // Unreachable on purpose: the Steam probe fails fast and the tests never leave this machine.
    f.config.steam_web_api_url = "https://127.0.0.1:1";
  }

  // Only starts the operation. The test decides how it goes on: drive() runs it to its end, while
  // drain() alone leaves its pool jobs waiting.
  std::shared_ptr<test::Finished<std::expected<void, core::Problem>>> start() {
    return f.rt.start(run_checkup(f.shared()));
  }
};

// The chosen server is the second in the list, so taking the first entry by mistake would show up
// in server_id and in the link result.
TEST_F(CheckupTest, StoresTheFinishedCheckupOfTheSelectedServerAndLogsOneLine) {
  test::UdpGameServerFake game(test::GameServerScript{});
  f.write("servers.json", fmt::format(R"({{"servers": [
    {{"id": "eu-1", "name": "EU 1", "host": "play.example.org", "port": 2302}},
    {{"id": "eu-2", "name": "EU 2", "host": "127.0.0.1", "port": 2402, "query_port": {}}}]}})",
                                      game.port()));
  f.write("settings.json", R"({"server_id": "eu-2"})");
  f.create();
  auto run = start();
  // No pool job has run yet, so this catches the checkup in its Running phase: it already names
  // its server, holds no results and has been published.
  f.rt.drain();
  const auto running = f.state([](const CoordinatorState& s) { return s.network.checkup; });
  ASSERT_TRUE(running);
  EXPECT_EQ(*running,
            (core::Checkup{core::CheckupPhase::Running, "eu-2", {}, std::nullopt, false, 0}));
  EXPECT_EQ(f.last_snapshot().body.checkup, running);
  (void)f.new_log_lines();

  drive(f, *run);
  ASSERT_TRUE(run->value->has_value());
  const auto done = f.state([](const CoordinatorState& s) { return s.network.checkup; });
  ASSERT_TRUE(done);
  EXPECT_EQ(done->phase, core::CheckupPhase::Done);
  EXPECT_EQ(done->server_id, "eu-2");
  EXPECT_EQ(done->at, f.rt.wall.unix_now());
  ASSERT_TRUE(done->link);
  // A full measurement is 20 queries, and the fake answers each of them.
  EXPECT_EQ(done->link->sent, 20u);
  EXPECT_EQ(done->link->lost, 0u);
  EXPECT_EQ(f.last_snapshot().body.checkup, done);
  // Earlier lines were discarded before drive(), so the one line left belongs to the finished
  // checkup. It ends in None because no game has left a link summary.
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("; system ["), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("]; last game link None")) << lines[0];
}

// The second request is answered with success, not with an error, and publishes nothing. The first
// run keeps its Running record and still reaches Done.
TEST_F(CheckupTest, ASecondRequestWhileOneRunsAnswersAtOnceAndChangesNothing) {
  f.create();
  auto first = start();
  f.rt.drain();
  const auto seen = f.snapshots().size();
  auto second = start();
  f.rt.drain();
  ASSERT_TRUE(second->done());
  EXPECT_TRUE(second->value->has_value());
  EXPECT_EQ(f.snapshots().size(), seen);
  EXPECT_EQ(f.state([](const CoordinatorState& s) { return s.network.checkup->phase; }),
            core::CheckupPhase::Running);
  drive(f, *first);
  EXPECT_EQ(f.state([](const CoordinatorState& s) { return s.network.checkup->phase; }),
            core::CheckupPhase::Done);
}

TEST_F(CheckupTest, ProbesPastSixtySecondsLeaveNoCheckupAndFailAsTimedOut) {
  f.create();
  auto run = start();
  f.rt.drain();
  (void)f.new_log_lines();
  // The pool's jobs never run: the probes hang until the limit.
  f.rt.advance(59s);
  // At 59 seconds the checkup is still waiting; one more second reaches the limit of 60 and ends
  // it, although no pool job has finished.
  EXPECT_FALSE(run->done());
  f.rt.advance(1s);
  ASSERT_TRUE(run->done());
  ASSERT_FALSE(run->value->has_value());
  EXPECT_EQ(
      run->value->error(),
      (core::Problem{core::Problem::ActionFailed{core::Action::CheckConnection, "timed out"}}));
  // The Running record is removed and not left behind. Otherwise a later request would take the
  // checkup for one still in progress.
  EXPECT_FALSE(f.state([](const CoordinatorState& s) { return s.network.checkup.has_value(); }));
  EXPECT_FALSE(f.last_snapshot().body.checkup.has_value());
  EXPECT_TRUE(f.new_log_lines().empty());
  // The abandoned jobs still run to their end; nothing of them reaches the state.
  f.rt.pool.run_all();
  f.rt.drain();
  EXPECT_FALSE(f.state([](const CoordinatorState& s) { return s.network.checkup.has_value(); }));
}

// Only the signal ends this run: the clock stands still and the pool's jobs stay queued. The
// caller gets an error and the Running record is gone.
TEST_F(CheckupTest, TheCancelSignalEndsTheCheckupTheSameWay) {
  f.create();
  auto run = start();
  f.rt.drain();
  f.coordinator().cancel.raise();
  f.rt.drain();
  ASSERT_TRUE(run->done());
  ASSERT_FALSE(run->value->has_value());
  EXPECT_FALSE(f.state([](const CoordinatorState& s) { return s.network.checkup.has_value(); }));
}

TEST_F(CheckupTest, NoServerMeansNoServerIdAndNoQueries) {
  f.create();
  auto run = start();
  drive(f, *run);
  ASSERT_TRUE(run->value->has_value());
  const auto done = f.state([](const CoordinatorState& s) { return s.network.checkup; });
  ASSERT_TRUE(done);
  EXPECT_EQ(done->server_id, std::nullopt);
  // With no server there is no link result at all, as opposed to a measurement with zero queries
  // sent.
  EXPECT_EQ(done->link, std::nullopt);
}

// Six of the eight states qualify. Ids count up from 100, so Missing (101) and Downloading (102)
// are left out and 100 and 103 to 107 remain.
TEST(CheckupModsToCheck, OnlyTheChosenServersRowsThatAreNeitherMissingNorDownloading) {
  CoordinatorState state;
  EXPECT_TRUE(checkup_mods_to_check(state, "eu-1").empty());  // no readiness record
  core::Readiness readiness;
  readiness.server_id = "eu-1";
  const std::pair<core::ModState, bool> states[] = {
      {core::ModState::Ready, true},          {core::ModState::Missing, false},
      {core::ModState::Downloading, false},   {core::ModState::UpdatePending, true},
      {core::ModState::ServerUpdating, true}, {core::ModState::ServerRejected, true},
      {core::ModState::Mismatch, true},       {core::ModState::Unknown, true},
  };
  std::vector<core::DamagedMod> expected;
  for (std::size_t i = 0; i < std::size(states); ++i) {
    core::ModEntry entry;
    entry.id = std::to_string(100 + i);
    entry.name = "Mod " + entry.id;
    entry.state = states[i].first;
    readiness.mods.push_back(entry);
    // Expected rows are collected in the same pass that fills the record, which makes the
    // comparison below check the order as well.
    if (states[i].second) {
      expected.push_back(core::DamagedMod{entry.id, entry.name});
    }
  }
  state.evaluation.readiness = readiness;
  EXPECT_EQ(checkup_mods_to_check(state, "eu-1"), expected);  // in the record's order
  EXPECT_TRUE(checkup_mods_to_check(state, "eu-2").empty());  // another server's record
}

TEST_F(CheckupTest, WithTheRelayOnTheRelayIsMeasuredForTheChosenServer) {
  test::UdpGameServerFake relay(test::GameServerScript{});
  // The server's own host would need a name look-up; only the relay on loopback answers.
  f.write("servers.json", fmt::format(R"({{"servers": [
    {{"id": "eu-1", "name": "EU 1", "host": "play.kovra.invalid", "port": 2302,
      "query_port": {}}}]}})",
                                      relay.port()));
  f.write("settings.json", R"({"server_id": "eu-1", "ru_relay": true})");
  f.config.relay_address = "127.0.0.1";
  f.create();
  auto run = start();
  drive(f, *run);
  ASSERT_TRUE(run->value->has_value());
  const auto done = f.state([](const CoordinatorState& s) { return s.network.checkup; });
  ASSERT_TRUE(done);
  EXPECT_EQ(done->server_id, "eu-1");
  ASSERT_TRUE(done->link);
  // The .invalid top-level name is reserved and does not resolve, so 20 answers without a loss can
  // only come from the relay address, asked on the server's own query port.
  EXPECT_EQ(done->link->sent, 20u);
  EXPECT_EQ(done->link->lost, 0u);
}

TEST(HttpProbe, AnyStatusIsAnAnswerWithItsDateAndNoBodyIsRead) {
  test::CoordinatorFixture f;
  auto& host = f.data_host();
  host.set_reply("/missing", test::FakeReply{}.with_status(404).with_date("Mon, 14 Dec 2026"));
  host.set_reply("/broken", test::FakeReply{}.with_status(500).with_date("Tue"));
  host.set_reply("/big", test::FakeReply{}.with_body(std::string(4096, 'x')).with_date("Wed"));
  host.set_reply("/odd", test::FakeReply{}.with_date(std::string("Thu\x01")));
  f.create();
  struct Case {
    std::string path;
    HttpProbe want;
  };
  // Missing pages, server errors and a 4096-byte body are all plain answers. The control character
  // in the last date drops the date and keeps the outcome, by the same rule as usable_date_header.
  const Case cases[] = {
      {"/missing", {ProbeOutcome::Answered, "Mon, 14 Dec 2026"}},
      {"/broken", {ProbeOutcome::Answered, "Tue"}},
      {"/big", {ProbeOutcome::Answered, "Wed"}},
      {"/odd", {ProbeOutcome::Answered, std::nullopt}},
  };
  for (const auto& c : cases) {
    auto run =
        f.rt.start(http_probe(f.coordinator().platform, host.url(c.path), f.coordinator().cancel));
    drive(f, *run);
    EXPECT_EQ(*run->value, c.want) << c.path;
  }
}

}  // namespace
}  // namespace kovra::runtime
