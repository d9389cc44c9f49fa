/*
 * Tests three operations of the coordinator: fetching a document over HTTPS, asking whether the
 * game or its starter is running, and waiting for a blocking reload of the server list. Each is
 * started on a test runtime whose clock and job pool move only when the test says so, which makes
 * pauses and limits exact. Fetches also need real network handlers, so settle() runs those until a
 * condition holds and finish() moves the clock over the pause between two attempts. The pool tests
 * first drain, so that the job gets queued, then run or drop it and drain again to deliver the
 * end.
 */
#include "runtime/coordinator/documents/programs_and_documents.h"

#include "tests/runtime/ops/ops_fixture.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/https_fake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kovra::runtime {
namespace {

using Running = std::expected<bool, core::Problem>;
using namespace std::chrono_literals;
using test::FakeReply;
using Fetched = std::expected<OptionalDocument, std::string>;

// The client accepts the test's own authority in addition, without which the handshake with the
// fake host would fail. The dereference presumes that building the client worked.
std::shared_ptr<platform::HttpClient> client_for(const test::TestCa& ca) {
  platform::HttpClientOptions options;
  options.extra_ca_pem = {ca.pem()};
  return *platform::build_http_client(options);
}

// The data host is a real HTTPS peer on loopback; the retry's pauses and limit run on the manual
// clock, so the test moves time itself and only waits for the peer's answers.
class DocumentFetchTest : public ::testing::Test {
 protected:
  // The order of these members matters: they are constructed from top to bottom, and both the host
  // and the client inside fx need ca.
  test::TestCa ca;
  test::HttpsFake host{ca};
  test::OpsFixture fx{client_for(ca)};
  CancelSignal cancel;

  // The operation is created first and started only on the last line. The address is overwritten
  // in between, so an operation that merely referred to it would ask the wrong host.
  std::shared_ptr<test::Finished<Fetched>> start(const std::string& path, std::uint64_t limit) {
    std::string address = host.url(path);
    auto op = fetch_document(fx.rt.env(), fx.ctx, cancel, address, limit);
    address.assign("https://127.0.0.1:1/gone");  // the operation holds its own copy
    return fx.rt.start(std::move(op));
  }

  // Runs handlers as the peer's answers arrive, until `until` holds; false if it never does.
  template <class P>
  bool settle(P until) {
    // At most 4000 rounds of up to 5 ms, so about 20 seconds of real time before giving up. The
    // manual clock does not move here.
    for (int i = 0; i < 4000 && !until(); ++i) {
      // An io context that has run out of work stays stopped, and without the restart the next run
      // would return at once without waiting for the peer.
      fx.rt.io.restart();
      fx.rt.io.run_one_for(std::chrono::milliseconds(5));
      fx.rt.drain();
    }
    return until();
  }

  // True while the operation sleeps in its pause (its next wake comes before the 30 s limit).
  bool pausing() const {
    // Measured from the clock's start, so it fits operations started at time zero: the pause ends
    // at 2 s, below 30 s, while the limit of a waiting request does not count.
    const auto next = fx.rt.clock.next_deadline();
    return next && *next < fx.rt.clock.start() + 30s;
  }

  // Drives the operation to its end: each pause is passed by moving the clock.
  Fetched finish(const std::shared_ptr<test::Finished<Fetched>>& r) {
    // An operation with one failure needs two rounds, one up to the pause and one to its end. The
    // bound keeps an operation that pauses again and again from looping forever.
    for (int round = 0; round < 3 && !r->done(); ++round) {
      EXPECT_TRUE(settle([&] { return r->done() || pausing(); }));
      if (!r->done()) {
        // Moves exactly to the next wake, from 0 s to 2 s for the first pause, which is why the
        // tests can compare the end time for equality.
        fx.rt.advance(*fx.rt.clock.next_deadline() - fx.rt.clock.now());
      }
    }
    EXPECT_TRUE(r->done());
    return r->done() ? *r->value : Fetched(std::unexpect, "not done");
  }
};

TEST_F(DocumentFetchTest, BodyOfAnAnswer) {
  host.set_reply("/catalog.json", FakeReply{}.with_body("{\"v\":1}"));
  auto r = start("/catalog.json", kCatalogBodyLimit);
  EXPECT_EQ(finish(r), Fetched(OptionalDocument("{\"v\":1}")));
  // Zero on the manual clock means that no pause was taken, however long the real exchange lasted.
  EXPECT_EQ(r->at, 0s);
}

TEST_F(DocumentFetchTest, NotFoundIsAbsentAtOnceWithoutASecondAttempt) {
  host.set_reply("/pointer", FakeReply{}.with_status(404).with_body("gone"));
  auto r = start("/pointer", kPointerBodyLimit);
  // Absence is a success with an empty optional, not an error, and the body of the 404 is dropped.
  EXPECT_EQ(finish(r), Fetched(OptionalDocument()));
  EXPECT_EQ(r->at, 0s);
  EXPECT_EQ(host.requests().size(), 1u);
}

TEST_F(DocumentFetchTest, ServerErrorTwiceGivesTheSecondAnswersTextAfterThePause) {
  host.set_reply("/news", FakeReply{}.with_status(500));
  auto r = start("/news", kNewsFeedBodyLimit);
  EXPECT_EQ(finish(r), Fetched(std::unexpect, "HTTP 500"));
  EXPECT_EQ(r->at, 2s);
  EXPECT_EQ(host.requests().size(), 2u);
}

TEST_F(DocumentFetchTest, SecondAttemptAfterAFailureGivesItsBody) {
  host.set_reply("/status.json", FakeReply{}.with_status(503));
  auto r = start("/status.json", kInstanceStatusBodyLimit);
  // Waiting for the pause makes sure that the first attempt has already received its 503; changing
  // the reply earlier could let that attempt succeed.
  ASSERT_TRUE(settle([&] { return pausing(); }));
  host.set_reply("/status.json", FakeReply{}.with_body("{}"));
  EXPECT_EQ(finish(r), Fetched(OptionalDocument("{}")));
  EXPECT_EQ(r->at, 2s);
}

struct LimitCase {
  const char* name;
  std::size_t body;
  // A chunked answer states no length in advance, so the limit can only be noticed while the body
  // is read. An announced length could be judged from the header.
  bool chunked;
  bool accepted;
};

class BodyLimit : public DocumentFetchTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(BodyLimit, ExactlyTheLimitIsAcceptedOneMoreIsNot) {
  const LimitCase& c = GetParam();
  FakeReply reply = FakeReply{}.with_body(std::string(c.body, 'x'));
  if (c.chunked) {
    reply.with_chunked();
  }
  host.set_reply("/doc", reply);
  // The limit is 10 bytes, so bodies of 10 and 11 stand on either side of the edge.
  auto r = start("/doc", 10);
  const Fetched got = finish(r);
  if (c.accepted) {
    EXPECT_EQ(got, Fetched(OptionalDocument(std::string(c.body, 'x'))));
  } else {
    EXPECT_EQ(got, Fetched(std::unexpect, "larger than 10 bytes"));
    EXPECT_EQ(host.requests().size(), 2u);  // a failure like any other: tried once more
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyLimit,
                         testing::Values(LimitCase{"announced_10", 10, false, true},
                                         LimitCase{"announced_11", 11, false, false},
                                         LimitCase{"unannounced_10", 10, true, true},
                                         LimitCase{"unannounced_11", 11, true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DocumentFetchTest, RedirectIsNotFollowed) {
  host.set_reply("/moved", FakeReply{}.with_status(302).with_location(host.url("/elsewhere")));
  // The target answers well on purpose: a client that followed the redirect would return "other"
  // instead of the error.
  host.set_reply("/elsewhere", FakeReply{}.with_body("other"));
  auto r = start("/moved", kPassportBodyLimit);
  EXPECT_EQ(finish(r), Fetched(std::unexpect, "HTTP 302"));
  for (const auto& request : host.requests()) {
    EXPECT_EQ(request.path, "/moved");
  }
}

TEST_F(DocumentFetchTest, HostThatNeverAnswersTimesOutAtTheLimit) {
  host.set_reply("/stall", FakeReply{}.with_stall());
  auto r = start("/stall", kCatalogBodyLimit);
  // The request must have reached the host before the clock moves, or the limit would expire on a
  // connection still being made.
  ASSERT_TRUE(settle([&] { return host.requests().size() == 1; }));
  fx.rt.advance(30s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, Fetched(std::unexpect, "timed out"));
  EXPECT_EQ(r->at, 30s);
  // Running into the limit ends the operation; unlike an error answer it is not followed by a
  // second attempt.
  EXPECT_EQ(host.requests().size(), 1u);
}

TEST_F(DocumentFetchTest, CancelWhileTheRequestWaitsForItsAnswer) {
  host.set_reply("/stall", FakeReply{}.with_stall());
  auto r = start("/stall", kCatalogBodyLimit);
  ASSERT_TRUE(settle([&] { return host.requests().size() == 1; }));
  cancel.raise();
  // settle() instead of a plain drain, so that network handlers can run while the waiting request
  // is given up.
  ASSERT_TRUE(settle([&] { return r->done(); }));
  EXPECT_EQ(*r->value, Fetched(std::unexpect, "cancelled"));
  EXPECT_EQ(r->at, 0s);
}

TEST_F(DocumentFetchTest, CancelDuringThePauseEndsAtOnce) {
  host.set_reply("/news", FakeReply{}.with_status(500));
  auto r = start("/news", kNewsFeedBodyLimit);
  ASSERT_TRUE(settle([&] { return pausing(); }));
  cancel.raise();
  // During the pause no request is open, so draining is enough and the clock stays where it is.
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, Fetched(std::unexpect, "cancelled"));
  EXPECT_EQ(host.requests().size(), 1u);
}

TEST(DocumentFetch, WithoutAClientBothAttemptsFailWithItsText) {
  test::OpsFixture fx(std::unexpected(std::string("TLS setup: no roots")));
  auto r = fx.rt.start(fetch_document(fx.rt.env(), fx.ctx, CancelSignal{}, "https://x/", 10));
  // One step covers the whole operation: both attempts fail without any network, with only the 2 s
  // pause between them.
  fx.rt.advance(2s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, Fetched(std::unexpect, "TLS setup: no roots"));
  EXPECT_EQ(r->at, 2s);
}

struct ProgramsCase {
  const char* name;
  // An empty list and no list at all share one outcome, the failure. Taking an empty list as "not
  // running" would hide that the query told nothing.
  std::optional<std::vector<std::string>> images;  // none: the system gives no list
  std::optional<bool> running;                     // none: the action failure
};

class RunningPrograms : public testing::TestWithParam<ProgramsCase> {};

TEST_P(RunningPrograms, GameOrStarterInTheList) {
  const ProgramsCase& c = GetParam();
  test::OpsFixture fx;
  fx.os.processes->images = c.images;
  auto r = fx.rt.start(list_running_programs(fx.rt.env(), fx.ctx));
  fx.rt.drain();
  // The listing is a job on the pool. The first drain queues it, this call runs it, and the next
  // drain hands the result back to the operation.
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  if (c.running) {
    EXPECT_EQ(*r->value, Running(*c.running));
  } else {
    const core::Problem failure = core::action_failed_from_str(core::Action::UpdateLauncher,
                                                               "could not list running programs");
    EXPECT_EQ(*r->value, Running(std::unexpect, failure));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningPrograms,
    testing::Values(ProgramsCase{"game", std::vector<std::string>{"steam.exe", "DayZ_x64.exe"},
                                 true},
                    ProgramsCase{"starter", std::vector<std::string>{"dayz_be.exe"}, true},
                    ProgramsCase{"neither", std::vector<std::string>{"steam.exe"}, false},
                    ProgramsCase{"empty_list", std::vector<std::string>{}, std::nullopt},
                    ProgramsCase{"no_list", std::nullopt, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RunningPrograms, ListStillRunningAfterTenSecondsIsTheSameFailure) {
  test::OpsFixture fx;
  auto r = fx.rt.start(list_running_programs(fx.rt.env(), fx.ctx));
  // The pool is never run, so the job is still waiting when the limit of 10 s ends the operation.
  fx.rt.advance(10s);
  ASSERT_TRUE(r->done());
  EXPECT_FALSE(r->value->has_value());
  EXPECT_EQ(r->at, 10s);
}

}  // namespace
}  // namespace kovra::runtime

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

TEST(AwaitBlockingJob, WaitsWithoutALimitForTheReload) {
  test::OpsFixture fx;
  auto coordinator = fx.coordinator();
  auto r = fx.rt.start(test::ended(await_blocking_job(coordinator)));
  // The test gives up its own reference while the job is queued, and the job must still be able to
  // run afterwards.
  coordinator.reset();
  fx.rt.advance(3600s);
  EXPECT_FALSE(r->done());
  EXPECT_EQ(fx.rt.pool.pending(), 1u);
  fx.rt.pool.run_all();
  fx.rt.drain();
  EXPECT_TRUE(r->done());
}

// A reload that ends without running keeps the list as it was and leaves a line in the log; one
// that ran leaves no such line.
TEST(AwaitBlockingJob, AReloadThatDidNotRunIsLogged) {
  for (const bool runs : {true, false}) {
    test::CoordinatorFixture f;
    f.create();
    (void)f.new_log_lines();
    auto r = f.rt.start(test::ended(await_blocking_job(f.shared())));
    f.rt.drain();
    const auto held = f.rt.pool.held();
    ASSERT_FALSE(held.empty());
    if (runs) {
      f.rt.pool.run_all();
    } else {
      // The last job held is the reload queued by the operation just started, so dropping it ends
      // that wait without a load.
      ASSERT_TRUE(f.rt.pool.drop(held.back()));
    }
    f.rt.drain();
    EXPECT_TRUE(r->done());
    const std::vector<std::string> want =
        runs ? std::vector<std::string>{}
             : std::vector<std::string>{
                   "server list not reloaded: blocking job dropped before it ran"};
    // Creation's lines were taken out before the start. A reload that runs finds the same missing
    // servers as creation did, and an unchanged problem is not logged again, hence the empty list.
    EXPECT_EQ(f.new_log_lines(), want) << (runs ? "ran" : "dropped");
  }
}

TEST(AwaitBlockingJob, DroppedJobIsIgnored) {
  test::OpsFixture fx;
  auto r = fx.rt.start(test::ended(await_blocking_job(fx.coordinator())));
  fx.rt.drain();
  ASSERT_TRUE(fx.rt.pool.drop(fx.rt.pool.held().at(0)));
  fx.rt.drain();
  EXPECT_TRUE(r->done());
}

}  // namespace
}  // namespace kovra::runtime
