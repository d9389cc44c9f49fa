/*
 * Drives the news worker against local HTTPS fakes and checks the posts it holds, the snapshot it
 * publishes, the files it keeps and the lines it logs. A turn takes up the copies kept on disk,
 * then fetches both feeds unless the player plays in the background or the key or address is
 * missing, and sees to the covers. Turns of one test share the coordinator's state, so a later one
 * is judged against posts and covers held from before. Feeds are signed, so the matching showcase
 * key must be in the state before a turn can accept them.
 */
#include "runtime/community/news_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/community/news_covers.h"
#include "runtime/actions/news_commands.h"
#include "runtime/community/news_cover_fetch.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "tests/core/community/feed_fixture.h"
#include "tests/support/coordinator_fixture.h"

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::testing::site_feed;
using core::testing::SitePost;
using core::testing::SiteText;
using core::testing::steam_feed;
using core::testing::SteamPost;
using test::FakeReply;

// The name that stands for the covers' host; the client sends it to a local fake.
constexpr std::string_view kCoverHost = "covers.kovra.test";

SitePost site_post(std::string id, std::string date = "2024-05-01T10:00:00Z",
                   bool with_cover = false) {
  SitePost p;
  p.id = id;
  p.date = std::move(date);
  p.texts = {{"en", SiteText{"https://covers.kovra.test/news/" + id}}};
  // The link goes in with its own quotes, as a ready piece of JSON; an empty text means no cover.
  // Post "a" gets the link ending in /c/a.png.
  p.cover = with_cover ? "\"https://covers.kovra.test/c/" + id + ".png\"" : "";
  return p;
}

// Version 1 feeds carry no covers: nothing to fetch beyond the feeds.
std::string plain_site_feed(const std::vector<std::string>& ids,
                            std::string_view published = core::testing::kFeedPublishedText) {
  std::vector<SitePost> posts;
  for (const auto& id : ids) {
    posts.push_back(site_post(id));
  }
  // The 1 is the feed version, the one without covers.
  return site_feed(posts, 1, published);
}

std::string plain_steam_feed(const std::vector<std::string>& ids) {
  std::vector<SteamPost> posts;
  for (const auto& id : ids) {
    SteamPost p;
    p.id = id;
    p.url = "https://store.steampowered.com/news/app/221100/view/" + id;
    p.image = "";
    posts.push_back(p);
  }
  return steam_feed(posts, 1);
}

// Must build the same link as site_post(), because the cache name is made from both the id and the
// link. If the two drift apart, the names expected here no longer match those of the worker.
std::string cover_name(const std::string& id) {
  return core::cover_cache_name(id, "https://covers.kovra.test/c/" + id + ".png");
}

asio::awaitable<bool> ended(asio::awaitable<void> task) {
  co_await std::move(task);
  co_return true;
}

// Runs the rest of a started task: pool jobs, answers from the requests' threads, and the clock
// moved on when nothing else is left (the pause between two attempts of a fetch).
void finish(test::CoordinatorFixture& f, const test::Finished<bool>& done) {
  // The order matters: ready work goes first, then a real answer gets up to 200 ms to arrive, and
  // only then does the manual clock move by a second. Moving it earlier could run timers ahead of
  // an answer on its way. The bound of 3000 turns a stuck task into a failure.
  for (int round = 0; round < 3000 && !done.done(); ++round) {
    f.rt.drain();
    if (f.rt.pool.run_all() > 0 || done.done()) {
      continue;
    }
    // An io_context that ran out of work stays stopped, and run_one_for would return at once
    // without this restart.
    f.rt.io.restart();
    if (f.rt.io.run_one_for(200ms) > 0) {
      continue;
    }
    f.rt.advance(1s);
  }
  ASSERT_TRUE(done.done());
}

void drive_to_end(test::CoordinatorFixture& f, asio::awaitable<void> task) {
  auto done = f.rt.start(ended(std::move(task)));
  finish(f, *done);
}

// The eight bytes of the PNG signature followed by plain text. It is no real picture, but the
// cover check goes by the leading bytes and takes it.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "picture";

class NewsWorkerTest : public ::testing::Test {
 protected:
  test::CoordinatorFixture f;

  // The coordinator is not created here, so that each test can first prepare files, replies and
  // config.
  void SetUp() override { (void)f.data_host(); }

  // Creates the coordinator with the feeds' key as the accepted catalog's showcase key.
  void create() {
    f.create();
    f.state([](CoordinatorState& s) {
      server_list_area(s).catalog_showcase_key = core::testing::feed_key();
    });
  }

  void serve(std::string_view path, FakeReply reply) {
    f.data_host().set_reply(std::string(path), std::move(reply));
  }

  void run(asio::awaitable<void> task) { drive_to_end(f, std::move(task)); }

  // Works on the shared coordinator, so it needs create() first.
  void turn() { run(news_turn(f.shared())); }

  // Returns a copy of this moment; after another turn a fresh one has to be taken.
  [[nodiscard]] NewsStore store() {
    return f.state([](const CoordinatorState& s) { return community_area(s).news; });
  }

  // A feed that was never loaded and a loaded one without posts both give an empty list. Tests
  // that need the difference look at `feed` itself.
  [[nodiscard]] std::vector<std::string> ids(const KeptFeed& kept) const {
    std::vector<std::string> out;
    if (kept.feed) {
      for (const auto& p : kept.feed->posts) {
        out.push_back(p.id);
      }
    }
    return out;
  }

  // Reads from the fixture's root directory, hence the "data/" prefix; f.write and f.exists take
  // the same path without it.
  [[nodiscard]] std::string file(std::string_view relative) const {
    return f.dir.read("data/" + std::string(relative));
  }
};

TEST_F(NewsWorkerTest, KeptCopiesShowFirstThenAnUnreachableHostKeepsThemOutdated) {
  f.write("state/news/news.json", plain_site_feed({"a", "b"}));
  f.write("state/news/steam-news.json", plain_steam_feed({"7"}));
  serve("/news.json", FakeReply{}.with_status(500));
  serve("/steam-news.json", FakeReply{}.with_status(500));
  create();
  (void)f.new_log_lines();
  // Takes up the files without a fetch: two site posts and one Steam post make three. They show as
  // outdated but without a problem, since no fetch has failed yet.
  run(take_kept_news_copies(f.shared()));
  auto news = f.last_snapshot().body.news;
  EXPECT_EQ(news.posts.size(), 3u);
  EXPECT_TRUE(news.site.loaded && news.site.outdated && !news.site.problem);
  EXPECT_TRUE(news.steam.loaded && news.steam.outdated);
  EXPECT_TRUE(f.new_log_lines().empty());  // the kept copies are taken silently

  turn();
  news = f.last_snapshot().body.news;
  EXPECT_EQ(news.posts.size(), 3u);
  EXPECT_FALSE(news.loading);
  EXPECT_TRUE(news.site.outdated);
  // HTTP 500 counts as Unreachable. The posts stay, and the problem now says why they are
  // outdated.
  EXPECT_EQ(news.site.problem, core::FeedProblem::Unreachable);
  EXPECT_EQ(news.steam.problem, core::FeedProblem::Unreachable);
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{"news: news.json not read: HTTP 500",
                                      "news: steam-news.json not read: HTTP 500"}));
  // The first load of each feed marked its posts read, and the marks were saved.
  EXPECT_FALSE(news.posts[0].unread);
  EXPECT_TRUE(f.exists("state/news/read.json"));
}

TEST_F(NewsWorkerTest, AFetchedFeedIsShownKeptOnDiskAndItsNewPostsAreUnread) {
  // Signatures differ from one signing to the next: each document is made once.
  const auto site = plain_site_feed({"a"});
  const auto steam = plain_steam_feed({"7"});
  serve("/news.json", FakeReply{}.with_body(site));
  serve("/steam-news.json", FakeReply{}.with_body(steam));
  create();
  turn();
  // The file must hold the served bytes unchanged: its signature is checked again when the kept
  // copy is loaded, and a rewritten document would not pass.
  EXPECT_EQ(file("state/news/news.json"), site);
  EXPECT_EQ(file("state/news/steam-news.json"), steam);
  // Carries a later publishing time than the first document, and keeps "a" beside the new "b".
  const auto later = plain_site_feed({"b", "a"}, "2024-05-02T12:00:00Z");
  serve("/news.json", FakeReply{}.with_body(later));
  turn();
  const auto news = f.last_snapshot().body.news;
  ASSERT_EQ(news.posts.size(), 3u);
  EXPECT_FALSE(news.site.outdated);
  EXPECT_EQ(news.site.problem, std::nullopt);
  for (const auto& p : news.posts) {
    // Posts of a feed's first load count as read, which covers "a" and the Steam post. Only "b"
    // came after that, so only site:b is unread.
    EXPECT_EQ(p.unread, p.id == "site:b") << p.id;
  }
  EXPECT_EQ(file("state/news/news.json"), later);
}

TEST_F(NewsWorkerTest, NotFoundKeepsPostsAsOutdatedOrGivesAnEmptyFeedAndRemovesItsFile) {
  serve("/news.json", FakeReply{}.with_body(plain_site_feed({"a"})));
  serve("/steam-news.json", FakeReply{}.with_body(plain_steam_feed({"7"})));
  create();
  turn();
  // The Steam feed already holds a post, so the 404 keeps it as outdated, names no problem and
  // leaves the file alone.
  serve("/steam-news.json", FakeReply{}.with_status(404));
  turn();
  auto s = store();
  EXPECT_EQ(ids(s.steam), std::vector<std::string>{"7"});
  EXPECT_TRUE(s.steam.status.outdated);
  EXPECT_EQ(s.steam.status.problem, std::nullopt);
  EXPECT_TRUE(f.exists("state/news/steam-news.json"));

  // A feed that never had posts: its kept file (signed by another key) is refused silently, then
  // the 404 gives an empty list and removes the file.
  test::CoordinatorFixture other;
  (void)other.data_host();
  // A second coordinator is needed, because the feeds of the first one already have posts and
  // would take the other branch.
  other.data_host().set_reply("/news.json", FakeReply{}.with_status(404));
  other.data_host().set_reply("/steam-news.json", FakeReply{}.with_status(404));
  other.write("state/news/news.json", "not a feed");
  other.create();
  other.state([](CoordinatorState& st) {
    server_list_area(st).catalog_showcase_key = core::testing::feed_key();
  });
  drive_to_end(other, news_turn(other.shared()));
  const auto news = other.last_snapshot().body.news;
  // The empty feed counts as loaded and up to date, unlike the Steam feed above, which kept its
  // post.
  EXPECT_TRUE(news.site.loaded);
  EXPECT_FALSE(news.site.outdated);
  EXPECT_EQ(news.site.problem, std::nullopt);
  EXPECT_FALSE(other.exists("state/news/news.json"));
}

TEST_F(NewsWorkerTest, AnOlderDocumentLeavesTheKeptCopyAndAnEqualOneReplacesIt) {
  const auto first = plain_site_feed({"a"});
  serve("/news.json", FakeReply{}.with_body(first));
  serve("/steam-news.json", FakeReply{}.with_status(404));
  create();
  turn();
  // One second before noon, older than the first document. It is passed over without marking the
  // held posts outdated, and neither memory nor disk changes.
  const auto older = plain_site_feed({"old"}, "2024-05-01T11:59:59Z");
  serve("/news.json", FakeReply{}.with_body(older));
  turn();
  auto s = store();
  EXPECT_EQ(ids(s.site), std::vector<std::string>{"a"});
  EXPECT_FALSE(s.site.status.outdated);
  EXPECT_EQ(file("state/news/news.json"), first);

  // Uses the same default publishing time as the first document. A tie goes to the newcomer, in
  // memory and on disk, so only a strictly older document is passed over.
  const auto equal = plain_site_feed({"same-time"});
  serve("/news.json", FakeReply{}.with_body(equal));
  turn();
  EXPECT_EQ(ids(store().site), std::vector<std::string>{"same-time"});
  EXPECT_EQ(file("state/news/news.json"), equal);
}

TEST_F(NewsWorkerTest, ARejectedDocumentIsLoggedByItsProblemAndKeepsThePosts) {
  serve("/news.json", FakeReply{}.with_body(plain_site_feed({"a"})));
  // Readable JSON, but not the signed wrapping a feed comes in, hence NotEnvelope.
  serve("/steam-news.json", FakeReply{}.with_body("{}"));
  create();
  (void)f.new_log_lines();
  turn();
  // The site feed is accepted in the same turn without a line of its own.
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"news: steam-news.json rejected: NotEnvelope"});
  EXPECT_EQ(store().steam.status.problem, core::FeedProblem::NotEnvelope);
  // Nothing was held before, so the refusal leaves the feed without a value rather than with an
  // empty list.
  EXPECT_FALSE(store().steam.feed.has_value());
}

TEST_F(NewsWorkerTest, WithoutAShowcaseKeyBothFeedsSayNoKeyAndNothingIsFetched) {
  f.write("state/news/news.json", plain_site_feed({"a"}));
  // Calls the fixture's create directly, which skips planting the key.
  f.create();  // no showcase key
  (void)f.new_log_lines();
  turn();
  const auto news = f.last_snapshot().body.news;
  // The values are loaded, outdated and problem. The kept site copy is on disk, yet not loaded:
  // without a key its signature can't be checked.
  EXPECT_EQ(news.site, (core::FeedState{false, false, core::FeedProblem::NoKey}));
  EXPECT_EQ(news.steam, (core::FeedState{false, false, core::FeedProblem::NoKey}));
  EXPECT_TRUE(f.data_host().requests().empty());
  EXPECT_TRUE(f.new_log_lines().empty());
}

TEST_F(NewsWorkerTest, WithoutADataBaseAddressPostsStayOutdatedUnderNoKey) {
  f.write("state/news/news.json", plain_site_feed({"a"}));
  // Has to happen before create(), so that the coordinator starts without an address.
  f.config.data_base_url.reset();
  create();
  turn();
  const auto news = f.last_snapshot().body.news;
  // The key is present here, so the kept site copy is loaded and shown as outdated. Steam has no
  // file and stays unloaded. Both report NoKey although it is the address that is missing.
  EXPECT_EQ(news.site, (core::FeedState{true, true, core::FeedProblem::NoKey}));
  EXPECT_EQ(news.steam, (core::FeedState{false, false, core::FeedProblem::NoKey}));
  EXPECT_TRUE(f.data_host().requests().empty());
}

TEST_F(NewsWorkerTest, HeldBackWhileThePlayerPlaysInTheBackground) {
  f.write("state/news/news.json", plain_site_feed({"a"}));
  create();
  f.state([](CoordinatorState& s) {
    game_area(s).game_running = true;
    game_area(s).window_focused = false;
  });
  turn();
  EXPECT_TRUE(f.data_host().requests().empty());
  // The skipped round is remembered, so that regained focus can make up for it.
  EXPECT_TRUE(f.state([](const CoordinatorState& s) { return community_area(s).news_round_held; }));
  EXPECT_EQ(ids(store().site), std::vector<std::string>{"a"});  // the kept copy still came

  // Focus back during the game: the held-back round is due at once, and then runs.
  set_window_focus(f.coordinator(), true);
  // Regained focus sets the wake and clears the held mark in one go. No worker loop runs here, so
  // the test takes the wake itself and calls turn().
  EXPECT_TRUE(f.coordinator().wake_news.try_consume());
  EXPECT_FALSE(
      f.state([](const CoordinatorState& s) { return community_area(s).news_round_held; }));
  serve("/news.json", FakeReply{}.with_status(404));
  serve("/steam-news.json", FakeReply{}.with_status(404));
  turn();
  // One request for each feed: the game still runs, but with focus the round goes out.
  EXPECT_EQ(f.data_host().requests().size(), 2u);

  // Without a held-back round, focus wakes nothing.
  set_window_focus(f.coordinator(), false);
  set_window_focus(f.coordinator(), true);
  EXPECT_FALSE(f.coordinator().wake_news.try_consume());
}

TEST_F(NewsWorkerTest, AShowcaseKeyChangeDuringTheRoundDropsWhatItFetched) {
  // Late answers: the reset below comes while both fetches are out.
  serve("/news.json", FakeReply{}.with_body(plain_site_feed({"a"})).with_delay(300ms));
  serve("/steam-news.json", FakeReply{}.with_body(plain_steam_feed({"7"})).with_delay(300ms));
  const std::string cover = "state/news/covers/" + cover_name("a");
  f.write(cover, kPng);
  create();
  // Started without finish(), so that the test can step in while the answers are still out.
  auto done = f.rt.start(ended(news_feeds_round(f.shared())));
  f.rt.drain();  // the round has started and its fetches are out
  EXPECT_TRUE(f.last_snapshot().body.news.loading);
  // Clearing the store stands for the key change. The round must notice on its return that the
  // store was reset, and neither show nor save what it fetched under the old key.
  f.state([](CoordinatorState& s) { clear_news_store(community_area(s).news); });
  finish(f, *done);
  const auto s = store();
  EXPECT_FALSE(s.site.feed.has_value());
  EXPECT_FALSE(s.steam.feed.has_value());
  EXPECT_FALSE(f.exists("state/news/news.json"));
  // The loading mark must be taken back even though the results were dropped, or the feeds would
  // look busy for good.
  EXPECT_FALSE(f.last_snapshot().body.news.loading);
  EXPECT_TRUE(f.exists(cover));  // nothing pruned by feeds the reset emptied
}

TEST_F(NewsWorkerTest, RefreshWaitsForTheShortestIntervalUnlessForcedAndNeverDuringARound) {
  create();
  auto& c = f.coordinator();
  // Consumes the wake, so each check speaks of the requests made since the last one.
  const auto pending = [&] { return c.wake_news.try_consume(); };
  request_news_refresh(f.shared(), false);
  EXPECT_TRUE(pending());  // no round yet
  // Sets the load time by hand instead of running a round; the interval is measured from here.
  f.state([&](CoordinatorState& s) { community_area(s).news_loaded_at = c.clock().now(); });
  f.rt.advance(10s);
  request_news_refresh(f.shared(), false);
  EXPECT_FALSE(pending());
  // At 10 seconds a plain request is refused and a forced one passes.
  request_news_refresh(f.shared(), true);
  EXPECT_TRUE(pending());
  f.rt.advance(10s);
  request_news_refresh(f.shared(), false);
  // At 20 seconds the plain request passes too. The forced one at 10 seconds did not restart the
  // interval, or just 10 seconds would have gone by and this would be refused as well.
  EXPECT_TRUE(pending());
  // The interval is over by now, so it is the running round that holds back both requests, the
  // forced one included.
  f.state([](CoordinatorState& s) { community_area(s).news_loading = true; });
  request_news_refresh(f.shared(), false);
  request_news_refresh(f.shared(), true);
  EXPECT_FALSE(pending());
}

// Adds a second fake that serves covers under kCoverHost, beside the data host that serves the
// feeds.
class NewsCoverTest : public NewsWorkerTest {
 protected:
  std::unique_ptr<test::HttpsFake> covers;

  void SetUp() override {
    NewsWorkerTest::SetUp();
    // The certificate names the cover host, because the client checks it against the name in the
    // link and not against the local address it ends up at.
    covers = std::make_unique<test::HttpsFake>(
        f.ca().issue_server_cert("DNS:" + std::string(kCoverHost)));
    // Sends connections for port 443 of the cover host to the fake's own port on this computer.
    // Links can then look like ordinary public ones, without a port.
    f.http_connect_to = {std::string(kCoverHost) +
                         ":443:127.0.0.1:" + std::to_string(covers->port())};
    // The fake sits on a local address, which is refused for covers unless the origin is admitted
    // here.
    f.config.cover_origins_admitted = {"https://" + std::string(kCoverHost)};
  }

  std::optional<std::string> fetch(std::string link, std::string name) {
    std::optional<std::string> result;
    // The lambda captures nothing: parameters are kept in the coroutine's own frame, while
    // captures would belong to the lambda object. `out` is a reference to `result`, which
    // therefore has to outlive the task.
    auto task = [](std::optional<std::string>& out, std::string l, std::string n,
                   std::shared_ptr<Coordinator> c) -> asio::awaitable<void> {
      out = co_await fetch_cover(std::move(l), std::move(n), std::move(c));
    };
    run(task(result, std::move(link), std::move(name), f.shared()));
    return result;
  }

  [[nodiscard]] bool cover_on_disk(const std::string& name) const {
    return f.exists("state/news/covers/" + name);
  }
};

TEST_F(NewsCoverTest, PicturesAreKeptAndEverythingElseIsLoggedByTheFileName) {
  // 3 * 1024 * 1024 bytes, the largest cover that is accepted.
  const std::string three_mib(3145728, 'x');
  covers->set_reply("/c/png.png", FakeReply{}.with_body(kPng));
  // The links end in .png whatever the body is: the leading bytes decide, not the name. GIF89a
  // passes here and GIF90a below does not.
  covers->set_reply("/c/gif.png", FakeReply{}.with_body("GIF89a......"));
  covers->set_reply("/c/webp.png", FakeReply{}.with_body("RIFF\x01\x02\x03\x04WEBPVP8 "));
  // Three signature bytes plus 3145725 of filling give exactly 3145728, which still passes. The
  // next reply cuts one byte less from the filling, comes to 3145729 and is refused.
  covers->set_reply("/c/big.png", FakeReply{}.with_body("\xFF\xD8\xFF" + three_mib.substr(3)));
  covers->set_reply("/c/bigger.png", FakeReply{}.with_body("\xFF\xD8\xFF" + three_mib.substr(2)));
  covers->set_reply("/c/page.png", FakeReply{}.with_body("<!doctype html><html></html>"));
  covers->set_reply("/c/gif90.png", FakeReply{}.with_body("GIF90a......"));
  // Eleven bytes, one short of the twelve that hold RIFF, the size and WEBP. The check has to cope
  // with a body that ends inside the signature.
  covers->set_reply("/c/webp11.png", FakeReply{}.with_body("RIFF1234WEB"));
  covers->set_reply("/c/gone.png", FakeReply{}.with_status(404));
  create();
  (void)f.new_log_lines();
  const std::string base = "https://covers.kovra.test/c/";
  for (const std::string id : {"png", "gif", "webp", "big"}) {
    const auto name = cover_name(id);
    // A kept cover gives back its own file name; a refused one gives no value.
    EXPECT_EQ(fetch(base + id + ".png", name), name) << id;
    EXPECT_TRUE(cover_on_disk(name)) << id;
  }
  EXPECT_TRUE(f.new_log_lines().empty());

  struct Refused {
    std::string id;
    std::string line;
  };
  const std::vector<Refused> refused = {
      {"bigger", "news: cover {} not downloaded: larger than 3145728 bytes"},
      {"page", "news: cover {} is not an image"},
      {"gif90", "news: cover {} is not an image"},
      {"webp11", "news: cover {} is not an image"},
      {"gone", "news: cover {} not found"},
  };
  for (const auto& r : refused) {
    const auto name = cover_name(r.id);
    EXPECT_EQ(fetch(base + r.id + ".png", name), std::nullopt) << r.id;
    EXPECT_FALSE(cover_on_disk(name)) << r.id;
    // Taking the lines also uses them up, so each case is compared with its own single line.
    const auto lines = f.new_log_lines();
    std::string expected = r.line;
    expected.replace(expected.find("{}"), 2, name);
    EXPECT_EQ(lines, std::vector<std::string>{expected}) << r.id;
  }
}

TEST_F(NewsCoverTest, ANameOffTheRuleIsNotKept) {
  covers->set_reply("/c/a.png", FakeReply{}.with_body(kPng));
  create();
  (void)f.new_log_lines();
  const std::string link = "https://covers.kovra.test/c/a.png";
  // The link is good each time and the name alone is at fault: a capital letter, a double dash, an
  // id of 101 characters, and a path that climbs out of the directory.
  for (const auto& name :
       {core::cover_cache_name("Upper", link), core::cover_cache_name("a--b", link),
        core::cover_cache_name(std::string(101, 'a'), link), std::string("../escape")}) {
    EXPECT_EQ(fetch(link, name), std::nullopt) << name;
    EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{"news: cover " + name + " not kept"});
  }
  EXPECT_FALSE(f.exists("escape"));
}

TEST_F(NewsCoverTest, LocalAndPrivateLinksAreRefusedUnlessTheirOriginIsAdmitted) {
  covers->set_reply("/c/a.png", FakeReply{}.with_body(kPng));
  f.data_host().set_reply("/a.png", FakeReply{}.with_body(kPng));
  // Takes back the admission made in SetUp, before the coordinator is created.
  f.config.cover_origins_admitted.clear();
  create();
  (void)f.new_log_lines();
  const auto name = cover_name("a");
  // A literal of this computer: refused before anything is sent.
  EXPECT_EQ(fetch(f.data_host().url("/a.png"), name), std::nullopt);
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"news: cover " + name + " not downloaded: address refused"});
  // A public-looking name that resolves here: refused on the connected address.
  EXPECT_EQ(fetch("https://covers.kovra.test/c/a.png", name), std::nullopt);
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"news: cover " + name +
                                     " not downloaded: cannot connect: address not public"});
  // Both fakes had a picture ready, so the empty lists show that no request got as far as being
  // sent.
  EXPECT_TRUE(covers->requests().empty());
  EXPECT_TRUE(f.data_host().requests().empty());
  EXPECT_FALSE(cover_on_disk(name));
}

TEST_F(NewsCoverTest, ARoundFetchesTheMissingCoversAndPrunesOnlyWhenBothFeedsAreSettled) {
  std::vector<SitePost> posts;
  for (int i = 0; i < 6; ++i) {
    const std::string id = "p" + std::to_string(i);
    // The hour is "1" followed by i: p0 is from 10:00 and p5 from 15:00, which makes p5 the
    // newest.
    posts.push_back(site_post(id, "2024-05-01T1" + std::to_string(i) + ":00:00Z", true));
    covers->set_reply("/c/" + id + ".png", FakeReply{}.with_body(kPng));
  }
  serve("/news.json", FakeReply{}.with_body(site_feed(posts)));
  serve("/steam-news.json", FakeReply{}.with_status(500));
  // Belongs to no post of either feed, so it is what a prune would remove.
  f.write("state/news/covers/stray-0123456789abcdef", "old");
  create();
  turn();
  auto s = store();
  EXPECT_EQ(s.cached_covers.size(), 6u);
  const auto shown = f.last_snapshot().body.news.posts;
  ASSERT_EQ(shown.size(), 6u);
  // The newest post comes first, hence p5, and it names its cover because the file is on disk by
  // now.
  EXPECT_EQ(shown[0].cover, cover_name("p5"));
  EXPECT_TRUE(f.exists("state/news/covers/stray-0123456789abcdef"));  // Steam failed: no prune
  EXPECT_EQ(covers->requests().size(), 6u);

  // Both feeds settled: the unwanted file goes, and covers known on disk are not fetched again.
  serve("/steam-news.json", FakeReply{}.with_status(404));
  turn();
  EXPECT_FALSE(f.exists("state/news/covers/stray-0123456789abcdef"));
  EXPECT_TRUE(cover_on_disk(cover_name("p0")));
  // Still the six requests of the first turn.
  EXPECT_EQ(covers->requests().size(), 6u);
}

TEST_F(NewsCoverTest, CoversAlreadyOnDiskAreFoundNotFetched) {
  serve("/news.json",
        FakeReply{}.with_body(site_feed({site_post("a", "2024-05-01T10:00:00Z", true)})));
  serve("/steam-news.json", FakeReply{}.with_status(404));
  // Written under the name the worker derives itself, so that the file is recognized as this
  // post's cover.
  f.write("state/news/covers/" + cover_name("a"), kPng);
  create();
  turn();
  // No request reached the cover host, yet the snapshot names the cover: the file on disk was
  // enough.
  EXPECT_TRUE(covers->requests().empty());
  EXPECT_EQ(f.last_snapshot().body.news.posts.at(0).cover, cover_name("a"));
}

}  // namespace
}  // namespace kovra::runtime
