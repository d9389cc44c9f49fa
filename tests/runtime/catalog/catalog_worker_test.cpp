/*
 * Tests the worker that fetches the server catalog and its signature, checks them and publishes
 * the result. A signer makes the catalogs, a local data host serves them, and a round is driven by
 * settling handlers, pool jobs and the manual clock together while the fetches finish on real
 * threads. The outcome is read from two flags, the new log lines, the server list and the
 * coordinator's wake signal. Replies have to be set before the round that fetches them, and a
 * catalog meant to be there from the start is stored before create().
 */
#include "runtime/catalog/catalog_worker.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/run/loops.h"
#include "tests/runtime/coordinator/documents/signed_catalog.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::CatalogSigner;
using test::CatalogText;
using test::CoordinatorFixture;
using test::FakeReply;

constexpr std::string_view kCatalogPath = "/launcher/kovra/catalog.json";
constexpr std::string_view kSignaturePath = "/launcher/kovra/catalog.json.sig";

// A coordinator with a local data host as its catalog address and the test's key trusted.
asio::awaitable<bool> catalog_loop_alone(std::shared_ptr<Coordinator> c) {
  // Gives the loop a bool to return, so that done() on the started coroutine shows that the loop
  // has really ended after a cancel.
  auto loop = catalog_loop(std::move(c));
  co_await std::move(loop);
  co_return true;
}

struct CatalogBed {
  CatalogBed() { f.data_host(); }

  void serve(const CatalogText& catalog) {
    // One sign() call yields both files, so the signature belongs to this body. A later serve() or
    // serve_status() for the same path takes the place of the reply set here.
    const auto file = signer.sign(catalog);
    f.data_host().set_reply(std::string(kCatalogPath), FakeReply{}.with_body(file.body));
    f.data_host().set_reply(std::string(kSignaturePath), FakeReply{}.with_body(*file.sig));
  }
  void serve_status(std::string_view path, int status) {
    f.data_host().set_reply(std::string(path), FakeReply{}.with_status(status));
  }

  // Runs ready handlers and pool jobs; the fetches complete from the request threads, and pauses
  // up to `pause` (the retry's) pass on the manual clock.
  template <class P>
  void settle_until(P done, std::chrono::seconds pause = 2s) {
    // Measured on the real clock, since the request threads do not follow the manual one; 20 s
    // bounds the wait when a reply does not come.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < give_up) {
      do {
        f.rt.drain();
      } while (f.rt.pool.run_all() > 0);
      const auto next = f.rt.clock.next_deadline();
      // Jumps to the next deadline only if it is near enough. With the default 2 s a short retry
      // pause passes at once, while a timeout 10 s away or the loop's hour is not jumped to, so
      // waiting for the threads does not set it off.
      if (!done() && next && *next - f.rt.clock.now() <= pause) {
        f.rt.clock.advance_to(*next);
      }
      std::this_thread::yield();
    }
    ASSERT_TRUE(done());
  }

  bool round() {
    auto running = f.rt.start(run_catalog_round(f.shared()));
    settle_until([&] { return running->done(); });
    // The ASSERT in settle_until returns from that method alone, so done() is asked again before
    // the value is read.
    return running->done() && *running->value;
  }

  struct Flags {
    bool outdated;
    bool newer;
    bool operator==(const Flags&) const = default;
  };
  Flags flags() {
    return f.state([](const CoordinatorState& s) {
      return Flags{server_list_area(s).catalog_outdated, server_list_area(s).catalog_newer_format};
    });
  }
  std::vector<std::string> catalog_lines() {
    // new_log_lines() hands out the lines since the last call, so calling this also uses up lines
    // of other kinds, which are dropped.
    std::vector<std::string> out;
    for (auto& line : f.new_log_lines()) {
      if (line.starts_with("catalog: ")) {
        out.push_back(std::move(line));
      }
    }
    return out;
  }
  std::vector<std::string> server_ids() {
    return f.state([](const CoordinatorState& s) {
      std::vector<std::string> ids;
      for (const auto& server : server_list_area(s).servers) {
        ids.push_back(server.id);
      }
      return ids;
    });
  }

  CoordinatorFixture f;
  CatalogSigner signer{f};
};

class CatalogRound : public ::testing::Test, public CatalogBed {};

TEST(CatalogWorker, NeedsAnAddressAndATrustedKey) {
  CoordinatorConfig config;
  EXPECT_FALSE(catalog_worker_enabled(config));
  config.catalog_url = "https://data.kovra.test/catalog.json";
  EXPECT_FALSE(catalog_worker_enabled(config));
  config.document_keys = {"key"};
  EXPECT_TRUE(catalog_worker_enabled(config));
  config.catalog_url.reset();
  EXPECT_FALSE(catalog_worker_enabled(config));
}

TEST(CatalogWorker, WithoutAnAddressTheLoopNeverRunsARound) {
  CoordinatorFixture f;
  f.config.document_keys = {"key"};
  auto& c = *f.create();
  f.start_run();
  f.rt.advance(2h);
  EXPECT_EQ(c.rounds(LoopId::Catalog), 0u);
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(server_list_area(s).catalog_outdated);
    EXPECT_FALSE(server_list_area(s).catalog_newer_format);
  });
}

TEST_F(CatalogRound, NewRevisionIsLoggedAndTheListReloadedBeforeThePublish) {
  serve(signer.catalog(10, {"eu-1", "eu-2"}));
  f.create();
  (void)f.new_log_lines();
  ASSERT_EQ(flags(), (Flags{true, false}));
  EXPECT_TRUE(round());
  EXPECT_EQ(catalog_lines(), std::vector<std::string>{"catalog: downloaded revision 10"});
  EXPECT_EQ(flags(), (Flags{false, false}));
  EXPECT_EQ(server_ids(), (std::vector<std::string>{"eu-1", "eu-2"}));
  EXPECT_TRUE(f.exists("catalog.json"));
  EXPECT_TRUE(f.exists("catalog.json.sig"));
  const auto shown = f.last_snapshot();
  EXPECT_FALSE(shown.body.catalog_outdated);
  EXPECT_EQ(shown.body.servers.size(), 2u);
  EXPECT_TRUE(f.coordinator().wake.pending());
  // The requests: the catalog and its signature at the same address with ".sig".
  std::vector<std::string> paths;
  for (const auto& request : f.data_host().requests()) {
    paths.push_back(request.path);
  }
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths,
            (std::vector<std::string>{std::string(kCatalogPath), std::string(kSignaturePath)}));
}

TEST_F(CatalogRound, UpToDateIsLoggedOnlyWhenTheFlagsChangeYetEveryGoodRoundWakes) {
  const auto catalog = signer.catalog(10, {"eu-1"});
  // With the same revision stored before create(), the round has nothing to download and reports
  // "up to date"; that line is logged because the outdated flag falls.
  signer.store(catalog);
  serve(catalog);
  f.create();
  (void)f.new_log_lines();
  EXPECT_TRUE(round());
  EXPECT_EQ(catalog_lines(), std::vector<std::string>{"catalog: up to date with the CDN"});
  // Takes the first round's wake away; otherwise pending() after the second round would prove
  // nothing.
  EXPECT_TRUE(f.coordinator().wake.try_consume());
  EXPECT_TRUE(round());
  EXPECT_TRUE(catalog_lines().empty());
  EXPECT_TRUE(f.coordinator().wake.pending());
  EXPECT_EQ(flags(), (Flags{false, false}));
}

TEST_F(CatalogRound, FirstFailureKeepsTheStartFlagsSilentlyAndDoesNotWake) {
  serve(signer.catalog(10, {"eu-1"}));
  // Replaces the signature reply just set, leaving a catalog without its signature. The list
  // already counts as outdated, so the failure changes no flag, and the round neither logs nor
  // wakes.
  serve_status(kSignaturePath, 404);
  f.create();
  (void)f.new_log_lines();
  EXPECT_FALSE(round());
  EXPECT_TRUE(catalog_lines().empty());
  EXPECT_EQ(flags(), (Flags{true, false}));
  EXPECT_FALSE(f.coordinator().wake.pending());
  EXPECT_FALSE(f.exists("catalog.json"));
}

// After a good round, each failure is reported once by its text; later failures stay silent.
TEST(CatalogRoundFailures, FailureTextsAfterAGoodRound) {
  struct Row {
    std::string name;
    int catalog_status;    // 0: served
    int signature_status;  // 0: served
    std::string text;
  };
  // When both fetches fail, the catalog's text wins: 500 with 503 gives "HTTP 500", and so does
  // 500 with 404. A 404 is reported in words instead of by its number.
  const std::vector<Row> rows = {
      {"signature missing", 0, 404, "not on the CDN"},
      {"catalog missing", 404, 0, "not on the CDN"},
      {"both failing: the catalog's text", 500, 503, "HTTP 500"},
      {"signature failing", 0, 503, "HTTP 503"},
      {"catalog failing, signature missing", 500, 404, "HTTP 500"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new bed per row, so that each starts from a good round with no flags or replies left from
    // the row before.
    CatalogBed t;
    const auto catalog = t.signer.catalog(10, {"eu-1"});
    t.serve(catalog);
    t.f.create();
    ASSERT_TRUE(t.round());
    (void)t.f.new_log_lines();
    if (row.catalog_status != 0) {
      t.serve_status(kCatalogPath, row.catalog_status);
    }
    if (row.signature_status != 0) {
      t.serve_status(kSignaturePath, row.signature_status);
    }
    // Clears the wake of the good round. The first failure then raises the outdated flag and
    // wakes; the second changes no flag, so it neither logs nor wakes.
    t.f.coordinator().wake.try_consume();
    EXPECT_FALSE(t.round());
    EXPECT_EQ(t.catalog_lines(),
              std::vector<std::string>{"catalog: not fetched from the CDN: " + row.text});
    EXPECT_EQ(t.flags(), (CatalogBed::Flags{true, false}));
    EXPECT_TRUE(t.f.coordinator().wake.pending());
    t.f.coordinator().wake.try_consume();
    EXPECT_FALSE(t.round());
    EXPECT_TRUE(t.catalog_lines().empty());
    EXPECT_FALSE(t.f.coordinator().wake.pending());
    // The kept catalog stays.
    EXPECT_EQ(t.server_ids(), std::vector<std::string>{"eu-1"});
  }
}

TEST_F(CatalogRound, NewerFormatStaysThroughFailuresUntilAGoodRound) {
  auto newer = signer.catalog(11, {"eu-1"});
  // Changed before serve() signs it, so the signature fits and the format is the reason for the
  // refusal.
  newer.schema = 2;
  serve(newer);
  f.create();
  (void)f.new_log_lines();
  EXPECT_FALSE(round());
  EXPECT_EQ(catalog_lines(),
            std::vector<std::string>{"catalog: not fetched from the CDN: newer format (schema 2)"});
  EXPECT_EQ(flags(), (Flags{true, true}));
  EXPECT_TRUE(f.last_snapshot().body.catalog_newer_format);

  // A 404 says nothing about the format, so the newer-format flag has to survive it; with both
  // flags unchanged the round stays silent.
  serve_status(kCatalogPath, 404);
  EXPECT_FALSE(round());
  EXPECT_TRUE(catalog_lines().empty());
  EXPECT_EQ(flags(), (Flags{true, true}));

  serve(signer.catalog(12, {"eu-1"}));
  EXPECT_TRUE(round());
  EXPECT_EQ(catalog_lines(), std::vector<std::string>{"catalog: downloaded revision 12"});
  EXPECT_EQ(flags(), (Flags{false, false}));
  EXPECT_FALSE(f.last_snapshot().body.catalog_newer_format);
}

TEST_F(CatalogRound, RefusedCatalogIsReportedWithItsLabelAndKeepsTheOldOne) {
  const auto good = signer.catalog(10, {"eu-1"});
  signer.store(good);
  serve(good);
  f.create();
  ASSERT_TRUE(round());
  (void)f.new_log_lines();
  // A newer catalog under the signature of another one.
  const auto body = signer.sign(signer.catalog(11, {"eu-9"})).body;
  // Both revisions are signed properly, but body 11 is served with signature 12, so it takes the
  // check of the pair to refuse it.
  const auto other = signer.sign(signer.catalog(12, {"eu-9"}));
  f.data_host().set_reply(std::string(kCatalogPath), FakeReply{}.with_body(body));
  f.data_host().set_reply(std::string(kSignaturePath), FakeReply{}.with_body(*other.sig));
  EXPECT_FALSE(round());
  const auto lines = catalog_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("catalog: not fetched from the CDN: catalog: ")) << lines[0];
  EXPECT_EQ(server_ids(), std::vector<std::string>{"eu-1"});
}

TEST_F(CatalogRound, CheckThatDoesNotFinishInTenSecondsTimesOut) {
  serve(signer.catalog(10, {"eu-1"}));
  f.create();
  ASSERT_TRUE(round());
  (void)f.new_log_lines();
  serve(signer.catalog(11, {"eu-1"}));
  // Started directly because round() would settle the pool and so run the check.
  auto running = f.rt.start(run_catalog_round(f.shared()));
  // Both fetches answer; the check is then held on the pool and never run.
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (f.rt.pool.pending() == 0 && std::chrono::steady_clock::now() < give_up) {
    f.rt.drain();
    std::this_thread::yield();
  }
  ASSERT_EQ(f.rt.pool.pending(), 1u);
  f.rt.advance(10s);
  ASSERT_TRUE(running->done());
  EXPECT_FALSE(*running->value);
  EXPECT_EQ(catalog_lines(),
            std::vector<std::string>{"catalog: not fetched from the CDN: timed out"});
  EXPECT_EQ(flags(), (Flags{true, false}));
  for (const auto number : f.rt.pool.held()) {
    f.rt.pool.drop(number);
  }
}

TEST_F(CatalogRound, LoopPausesAnHourAfterAGoodRoundAndFiveMinutesAfterAFailedOne) {
  serve(signer.catalog(10, {"eu-1"}));
  auto& c = *f.create();
  // The catalog loop alone: the other loops' rounds would share the manual clock and pool.
  const auto loop = f.rt.start(catalog_loop_alone(f.shared()));
  // With a pause of 0 s the clock stays put while the fetches finish, so the hour is counted from
  // exactly this moment.
  settle_until([&] { return !flags().outdated; }, 0s);
  EXPECT_EQ(c.rounds(LoopId::Catalog), 1u);
  f.rt.advance(3600s - 1ms);
  EXPECT_EQ(c.rounds(LoopId::Catalog), 1u);
  // Set just before the hour is up, so the second round meets it.
  serve_status(kCatalogPath, 404);
  f.rt.advance(1ms);
  EXPECT_EQ(c.rounds(LoopId::Catalog), 2u);
  settle_until([&] { return flags().outdated; }, 0s);
  f.rt.advance(300s - 1ms);
  EXPECT_EQ(c.rounds(LoopId::Catalog), 2u);
  f.rt.advance(1ms);
  // Three rounds of two requests each make the 6 waited for below.
  EXPECT_EQ(c.rounds(LoopId::Catalog), 3u);
  // The third round's two requests end before the test does.
  settle_until([&] { return f.data_host().requests().size() == 6; }, 0s);
  c.cancel.raise();
  settle_until([&] { return loop->done(); }, 0s);
}

}  // namespace
}  // namespace kovra::runtime
