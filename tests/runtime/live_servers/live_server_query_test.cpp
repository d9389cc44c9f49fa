/*
 * Runs query_live_server jobs by hand on a test runtime and checks their answers and the permits
 * they hold. A job waits for a permit from the shared limiter, then does its blocking query on the
 * pool; draining moves the coroutines along, and the pool's jobs run only when a test says so. The
 * result has two levels: no value at all when the limiter is closed, and an entry without info
 * when the query brought nothing.
 */
#include "runtime/live_servers/live_server_query.h"

#include "tests/support/coordinator_fixture.h"
#include "tests/support/udp_game_server_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::Finished;

class LiveServerQuery : public ::testing::Test {
 protected:
  void SetUp() override { f.create(); }

  core::Server entry(std::string id, std::uint16_t query_port) const {
    core::Server server;
    server.id = std::move(id);
    server.host = "198.51.100.7";  // never asked: the job asks the host it is given
    server.port = 2302;
    server.query_port = query_port;
    return server;
  }
  // Uses whatever limiter holds at the time of the call, so a test that swaps it has to do so
  // before starting a job.
  std::shared_ptr<Finished<std::optional<LiveServerAnswer>>> start(core::Server server,
                                                                   std::string host) {
    return f.rt.start(query_live_server(f.rt.env(), f.shared()->platform, f.coordinator().cancel,
                                        limiter, std::move(server), std::move(host)));
  }

  test::CoordinatorFixture f;
  // Shared with every job started, which lets a test count the free permits once the jobs are
  // over.
  std::shared_ptr<async::CountingSemaphore> limiter =
      std::make_shared<async::CountingSemaphore>(kLiveQueryPermits);
};

TEST_F(LiveServerQuery, AnsweringServerGivesItsEntryWithTheInfo) {
  test::UdpGameServerFake server{test::GameServerScript{}};
  auto r = start(entry("eu-1", server.port()), "127.0.0.1");
  f.rt.drain();
  // The first drain brings the job as far as the pool, this call does the real UDP exchange, and
  // the next drain delivers the result to the coroutine.
  f.rt.pool.run_all();
  f.rt.drain();
  ASSERT_TRUE(r->done());
  ASSERT_TRUE(*r->value);
  EXPECT_EQ((*r->value)->entry, entry("eu-1", server.port()));
  ASSERT_TRUE((*r->value)->info);
  EXPECT_EQ((*r->value)->info->name, "KOVRA Chernarus");
  EXPECT_EQ(limiter->available(), kLiveQueryPermits);
}

TEST_F(LiveServerQuery, NoAnswerInTimeGivesTheEntryWithoutInfo) {
  // Nobody listens on 127.0.0.2: the query fails at once.
  auto refused = start(entry("eu-1", 27016), "127.0.0.2");
  f.rt.drain();
  f.rt.pool.run_all();
  f.rt.drain();
  ASSERT_TRUE(refused->done());
  ASSERT_TRUE(*refused->value);
  EXPECT_FALSE((*refused->value)->info);

  // A query that outlives its 5 s.
  auto late = start(entry("eu-2", 27016), "127.0.0.2");
  f.rt.drain();
  // The pool job is never run, so only the fake clock can end this query; the permit comes back
  // although that job is still held.
  f.rt.advance(5s);
  ASSERT_TRUE(late->done());
  ASSERT_TRUE(*late->value);
  EXPECT_EQ((*late->value)->entry.id, "eu-2");
  EXPECT_FALSE((*late->value)->info);
  EXPECT_EQ(limiter->available(), kLiveQueryPermits);
  for (const auto number : f.rt.pool.held()) {
    f.rt.pool.drop(number);
  }
}

// Closing wakes a job that is already waiting and turns away one that starts later. Both give no
// value at all, unlike a failed query, which still gives its entry.
TEST_F(LiveServerQuery, ClosedLimiterGivesNothingAndAsksNoServer) {
  const auto before = f.rt.pool.submitted();
  // No permits from the start, so the first job is certain to be waiting when the limiter closes.
  auto waiting = std::make_shared<async::CountingSemaphore>(0);
  limiter = waiting;
  auto queued = start(entry("eu-1", 27016), "127.0.0.1");
  f.rt.drain();
  EXPECT_FALSE(queued->done());
  limiter->close();
  f.rt.drain();
  ASSERT_TRUE(queued->done());
  EXPECT_FALSE(*queued->value);

  auto late = start(entry("eu-2", 27016), "127.0.0.1");
  f.rt.drain();
  ASSERT_TRUE(late->done());
  EXPECT_FALSE(*late->value);
  EXPECT_EQ(f.rt.pool.submitted(), before);
}

TEST_F(LiveServerQuery, TenServersNeverMoreThanFourQueriesInFlight) {
  test::UdpGameServerFake server{test::GameServerScript{}};
  std::vector<std::shared_ptr<Finished<std::optional<LiveServerAnswer>>>> runs;
  for (int i = 0; i < 10; ++i) {
    runs.push_back(start(entry("s" + std::to_string(i), server.port()), "127.0.0.1"));
  }
  std::size_t peak = 0;
  for (int step = 0; step < 50; ++step) {
    f.rt.drain();
    // Measured right after the drain, when each job that got a permit has put its query on the
    // pool. Running one job then frees a permit for the next.
    peak = std::max(peak, f.rt.pool.pending());
    if (!f.rt.pool.run_next()) {
      break;
    }
  }
  // Equality also shows that the permits are used to the full, not just respected.
  EXPECT_EQ(peak, kLiveQueryPermits);
  EXPECT_EQ(server.requests().size(), 10u);
  for (const auto& r : runs) {
    ASSERT_TRUE(r->done());
    ASSERT_TRUE(*r->value);
    EXPECT_TRUE((*r->value)->info);
  }
  EXPECT_EQ(limiter->available(), kLiveQueryPermits);
}

TEST_F(LiveServerQuery, CancelledQueriesGiveTheirPermitsBack) {
  std::vector<std::shared_ptr<Finished<std::optional<LiveServerAnswer>>>> runs;
  for (int i = 0; i < 6; ++i) {
    runs.push_back(start(entry("s" + std::to_string(i), 27016), "127.0.0.2"));
  }
  f.rt.drain();
  // Six jobs against four permits leave two waiting, so the cancel reaches both kinds.
  EXPECT_EQ(limiter->waiters(), 2u);
  f.coordinator().cancel.raise();
  f.rt.drain();
  for (const auto number : f.rt.pool.held()) {
    f.rt.pool.drop(number);
  }
  f.rt.drain();
  for (const auto& r : runs) {
    ASSERT_TRUE(r->done());
    // Even the two that never got a permit give their entry, without info.
    ASSERT_TRUE(*r->value);
    EXPECT_FALSE((*r->value)->info);
  }
  EXPECT_EQ(limiter->available(), kLiveQueryPermits);
}

}  // namespace
}  // namespace kovra::runtime
