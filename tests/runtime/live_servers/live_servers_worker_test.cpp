/*
 * Drives live-server rounds on a hand-pumped runtime and checks what they leave in the state and
 * in the last published snapshot. The fixture tests store a server list, start a round, then run
 * its pool jobs one by one, so a test can change settings or servers after the queries are queued
 * and before their answers are stored. Good answers come from a UDP fake on loopback, and silent
 * servers are loopback addresses where the test starts no fake. The closing tests call the storing
 * and host-choosing functions directly and check that a wake signal cuts the loop's pause short.
 */
#include "runtime/live_servers/live_servers_worker.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/run/loops.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/udp_game_server_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

// The name is copied from server.id because the id parameter has already been moved from. The game
// port is the same for each entry, so two entries differ only in id, name, host and query port.
core::Server entry(std::string id, std::string host, std::uint16_t query_port) {
  core::Server server;
  server.id = std::move(id);
  server.name = server.id;
  server.host = std::move(host);
  server.port = 2302;
  server.query_port = query_port;
  return server;
}

class LiveServersRound : public ::testing::Test {
 protected:
  // The relay address has to be in the config before create(). Having it there does not route
  // queries through the relay: that also takes the ru_relay setting, which tests switch on
  // themselves.
  void SetUp() override {
    f.config.relay_address = "127.0.0.1";
    f.create();
  }

  void set_servers(std::vector<core::Server> servers) {
    f.coordinator().with_state(
        [&](CoordinatorState& s) { s.server_list.servers = std::move(servers); });
  }
  // A copy of the stored answers. A key holding nullopt means the server was asked and stayed
  // silent; a missing key means no result was stored for it.
  std::map<std::string, std::optional<core::A2sInfo>> live() {
    return f.state([](const CoordinatorState& s) { return s.server_list.live_servers; });
  }
  std::shared_ptr<test::Finished<bool>> start_round() {
    // Wraps the round so that there is a value to wait for. The coordinator is a parameter and not
    // a capture: parameters live in the coroutine frame, while captures would die with this local
    // lambda when start_round() returns.
    auto round = [](std::shared_ptr<Coordinator> c) -> asio::awaitable<bool> {
      co_await run_live_servers_round(std::move(c));
      co_return true;
    };
    return f.rt.start(round(f.shared()));
  }
  // Runs queries on the pool until the round ends, never more than `most` held at once.
  void finish(const std::shared_ptr<test::Finished<bool>>& round, std::size_t most = 4) {
    // The limit of 100 steps turns a stuck round into a failed assertion instead of an endless
    // loop. Draining comes first so that the completion of the previous job can queue its
    // successor before the pending jobs are counted.
    for (int i = 0; i < 100 && !round->done(); ++i) {
      f.rt.drain();
      EXPECT_LE(f.rt.pool.pending(), most);
      f.rt.pool.run_next();
    }
    // If the step limit ends the loop right after a job, this still delivers that job's
    // completion.
    f.rt.drain();
    ASSERT_TRUE(round->done());
  }

  test::CoordinatorFixture f;
};

// With one server up and one silent, both get a key. The silent one is published as checked but
// not live, which differs from a server that was not asked yet.
TEST_F(LiveServersRound, AnswersAreStoredUnderTheirServersAndPublished) {
  test::UdpGameServerFake up{test::GameServerScript{}};
  set_servers({entry("eu-1", "127.0.0.1", up.port()), entry("eu-2", "127.0.0.2", 27016)});
  const auto seq = f.last_snapshot().seq;
  auto round = start_round();
  finish(round);
  const auto answers = live();
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers.at("eu-1"));
  EXPECT_EQ(answers.at("eu-1")->name, "KOVRA Chernarus");
  EXPECT_FALSE(answers.at("eu-2"));
  const auto shown = f.last_snapshot();
  EXPECT_GT(shown.seq, seq);
  ASSERT_EQ(shown.body.servers.size(), 2u);
  EXPECT_TRUE(shown.body.servers[0].live);
  EXPECT_TRUE(shown.body.servers[1].checked);
  EXPECT_FALSE(shown.body.servers[1].live);
}

TEST_F(LiveServersRound, TenSilentServersRunAtMostFourQueriesAtATime) {
  std::vector<core::Server> servers;
  for (int i = 0; i < 10; ++i) {
    servers.push_back(entry("s" + std::to_string(i), "127.0.0.2", 27016));
  }
  set_servers(servers);
  auto round = start_round();
  f.rt.drain();
  // No job has run yet, so the four pending ones are the round's whole first batch. finish() then
  // checks the same ceiling before each job, and the total of 10 shows one query per server with
  // no repeats.
  EXPECT_EQ(f.rt.pool.pending(), 4u);
  finish(round);
  EXPECT_EQ(f.rt.pool.submitted(), 10u);
  const auto answers = live();
  ASSERT_EQ(answers.size(), 10u);
  for (const auto& [id, info] : answers) {
    EXPECT_FALSE(info) << id;
  }
}

TEST_F(LiveServersRound, AServerThatFallsSilentLosesItsAnswer) {
  // Held by pointer so that the fake can be destroyed between the rounds; the port is read first
  // because the entry must keep it.
  auto up = std::make_unique<test::UdpGameServerFake>(test::GameServerScript{});
  const auto port = up->port();
  set_servers({entry("eu-1", "127.0.0.1", port)});
  auto first = start_round();
  finish(first);
  ASSERT_TRUE(live().at("eu-1"));
  up.reset();
  auto second = start_round();
  finish(second);
  EXPECT_FALSE(live().at("eu-1"));
  EXPECT_FALSE(f.last_snapshot().body.servers.at(0).live);
}

TEST_F(LiveServersRound, EmptyListStartsNoQueryAndStillPublishes) {
  set_servers({});
  // A change nobody published yet: the round's publish sends it.
  f.coordinator().with_state([](CoordinatorState& s) { s.server_list.catalog_outdated = true; });
  auto round = start_round();
  finish(round);
  EXPECT_EQ(f.rt.pool.submitted(), 0u);
  EXPECT_TRUE(f.last_snapshot().body.catalog_outdated);
}

// The round has to end by draining alone, without a pool job. The catalog_outdated flag serves as
// a marker: a publish would have carried it into the snapshot.
TEST_F(LiveServersRound, NothingIsAskedWhileTheGameRunsInTheBackground) {
  set_servers({entry("eu-1", "127.0.0.2", 27016)});
  f.coordinator().with_state([](CoordinatorState& s) {
    s.game.game_running = true;
    s.game.window_focused = false;
  });
  f.coordinator().with_state([](CoordinatorState& s) { s.server_list.catalog_outdated = true; });
  auto round = start_round();
  f.rt.drain();
  EXPECT_TRUE(round->done());
  EXPECT_EQ(f.rt.pool.submitted(), 0u);
  EXPECT_TRUE(live().empty());
  // Nothing published either.
  EXPECT_FALSE(f.last_snapshot().body.catalog_outdated);
}

TEST_F(LiveServersRound, TheRelayIsAskedInPlaceOfEveryHost) {
  test::UdpGameServerFake relay{test::GameServerScript{}};
  // Neither host answers; the relay (127.0.0.1 in this build) does, on each server's query port.
  set_servers({entry("eu-1", "127.0.0.2", relay.port()), entry("eu-2", "127.0.0.3", relay.port())});
  f.coordinator().with_state([](CoordinatorState& s) { s.settings.ru_relay = true; });
  auto round = start_round();
  finish(round);
  const auto answers = live();
  EXPECT_TRUE(answers.at("eu-1"));
  EXPECT_TRUE(answers.at("eu-2"));
}

TEST_F(LiveServersRound, RelaySwitchedDuringTheRoundDropsItsAnswers) {
  test::UdpGameServerFake up{test::GameServerScript{}};
  set_servers({entry("eu-1", "127.0.0.1", up.port())});
  auto round = start_round();
  f.rt.drain();
  f.coordinator().with_state([](CoordinatorState& s) { s.settings.ru_relay = true; });
  finish(round);
  EXPECT_TRUE(live().empty());
}

// Only the game port changes, from 2302 to 2402, so the query to the unchanged query port still
// succeeds. The answer is dropped because the entry no longer equals the one that was asked about,
// while eu-2 keeps its own.
TEST_F(LiveServersRound, AServerEditedDuringTheRoundLosesOnlyItsAnswer) {
  test::UdpGameServerFake up{test::GameServerScript{}};
  set_servers({entry("eu-1", "127.0.0.1", up.port()), entry("eu-2", "127.0.0.1", up.port())});
  auto round = start_round();
  f.rt.drain();
  f.coordinator().with_state([](CoordinatorState& s) { s.server_list.servers[0].port = 2402; });
  finish(round);
  const auto answers = live();
  EXPECT_EQ(answers.count("eu-1"), 0u);
  ASSERT_EQ(answers.count("eu-2"), 1u);
  EXPECT_TRUE(answers.at("eu-2"));
}

// Entries a and b share their address and ports but not id and name, so a's answer must not reach
// b. Entry c is not in the list and its answer vanishes, which leaves exactly one key.
TEST(LiveServersStore, AnswerGoesToTheFirstEntryEqualInEveryField) {
  CoordinatorState state;
  const auto a = entry("a", "192.0.2.1", 27016);
  auto b = entry("b", "192.0.2.1", 27016);
  state.server_list.servers = {a, b};
  core::A2sInfo info;
  info.name = "A";
  store_live_answers(state, false, {{a, info}, {entry("c", "192.0.2.1", 27016), info}});
  ASSERT_EQ(state.server_list.live_servers.size(), 1u);
  EXPECT_EQ(state.server_list.live_servers.at("a")->name, "A");
}

TEST(LiveServersStore, QueryHostFollowsTheRelaySettingOnlyWithARelay) {
  const auto server = entry("a", "192.0.2.1", 27016);
  EXPECT_EQ(live_query_host(server, false, "203.0.113.80"), "192.0.2.1");
  EXPECT_EQ(live_query_host(server, true, "203.0.113.80"), "203.0.113.80");
  // The setting is on but no relay address exists, so the query falls back to the server's own
  // host.
  EXPECT_EQ(live_query_host(server, true, std::nullopt), "192.0.2.1");
}

TEST(LiveServersLoop, RefreshDuringThePauseStartsARoundAtOnce) {
  test::CoordinatorFixture f;
  auto& c = *f.create();
  f.start_run();
  f.rt.drain();
  const auto first = c.rounds(LoopId::LiveServers);
  // The clock moves one second into the pause and then stands still, so the extra round comes from
  // the signal and not from elapsed time.
  f.rt.advance(1s);
  c.wake_live_servers.signal();
  f.rt.drain();
  EXPECT_EQ(c.rounds(LoopId::LiveServers), first + 1);
}

}  // namespace
}  // namespace kovra::runtime
