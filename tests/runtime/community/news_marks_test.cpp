/*
 * Checks how posts become read: a post is found by a key made of its feed and id, such as site:2,
 * and marking it changes the coordinator's state, publishes a snapshot and saves a file through a
 * pool job. The fixture holds site:1 and steam:1, which share an id and differ by feed alone.
 * mark() drives the call to its end, so a test can look at memory and disk right after it.
 */
#include "runtime/community/news_marks.h"

#include <gtest/gtest.h>

#include "platform/storage/stored_records.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/support/coordinator_fixture.h"

namespace kovra::runtime {
namespace {

core::FeedPost post(std::string id, core::NewsSource source) {
  core::FeedPost p;
  p.id = std::move(id);
  p.source = source;
  p.texts["en"] = core::PostText{"t", "", "https://x.example/", false};
  return p;
}

KeptFeed kept(std::vector<core::FeedPost> posts) {
  core::NewsFeed feed;
  feed.posts = std::move(posts);
  return KeptFeed{std::move(feed), {}};
}

// Gives the call a result, so that the started task can be polled through a Finished<bool>.
asio::awaitable<bool> marked(std::shared_ptr<Coordinator> c, std::vector<std::string> keys) {
  co_await mark_posts_read(std::move(c), std::move(keys));
  co_return true;
}

class NewsMarksTest : public ::testing::Test {
 protected:
  test::CoordinatorFixture f;

  void SetUp() override {
    f.create();
    f.state([](CoordinatorState& s) {
      community_area(s).news.site =
          kept({post("1", core::NewsSource::Site), post("2", core::NewsSource::Site)});
      community_area(s).news.steam = kept({post("1", core::NewsSource::Steam)});
    });
  }

  // Runs the call to its end, the save's job included.
  void mark(std::vector<std::string> keys) {
    auto run = f.rt.start(marked(f.shared(), std::move(keys)));
    // The save waits on the manual pool, so draining alone would not end the call; each pass also
    // runs one job. The bound of 20 makes a stuck call fail below instead of hanging.
    for (int i = 0; i < 20 && !run->done(); ++i) {
      f.rt.drain();
      (void)f.rt.pool.run_next();
    }
    ASSERT_TRUE(run->done());
  }

  [[nodiscard]] std::set<std::string> read() {
    return f.state(
        [](const CoordinatorState& s) { return community_area(s).news.read_marks.read; });
  }
};

TEST(FindNewsPost, LooksThroughTheSiteFeedThenSteamsByTheWholeKey) {
  NewsStore store;
  store.site = kept({post("7", core::NewsSource::Site)});
  store.steam = kept({post("7", core::NewsSource::Steam)});
  ASSERT_NE(find_news_post(store, "site:7"), nullptr);
  EXPECT_EQ(find_news_post(store, "site:7")->source, core::NewsSource::Site);
  EXPECT_EQ(find_news_post(store, "steam:7")->source, core::NewsSource::Steam);
  // Neither a trailing space nor a missing feed prefix is forgiven.
  EXPECT_EQ(find_news_post(store, "site:7 "), nullptr);
  EXPECT_EQ(find_news_post(store, "7"), nullptr);
  EXPECT_EQ(find_news_post(NewsStore{}, "site:7"), nullptr);
}

TEST_F(NewsMarksTest, KnownKeysAreMarkedPublishedAndSavedWhole) {
  const auto seen = f.snapshots().size();
  // The unknown key is dropped and the repeated one counts once, so four keys leave two marks.
  mark({"site:2", "nobody:1", "steam:1", "site:2"});
  EXPECT_EQ(read(), (std::set<std::string>{"site:2", "steam:1"}));
  EXPECT_GT(f.snapshots().size(), seen);
  EXPECT_EQ(platform::read_read_state(f.data_dir()).read, read());
}

TEST_F(NewsMarksTest, NothingNewPublishesAndSavesNothing) {
  mark({"site:1"});
  f.write("state/news/read.json", "{}");  // changed behind its back: a new save would show
  const auto seen = f.snapshots().size();
  const auto jobs = f.rt.pool.submitted();
  // Three ways to bring nothing new: no keys, a key already read, and a key without a post.
  for (const auto& keys : std::vector<std::vector<std::string>>{{}, {"site:1"}, {"site:9"}}) {
    mark(keys);
  }
  EXPECT_EQ(f.snapshots().size(), seen);
  // An unchanged job count shows that no save was even queued.
  EXPECT_EQ(f.rt.pool.submitted(), jobs);
  EXPECT_EQ(f.exists("state/news/read.json"), true);
  EXPECT_EQ(read(), std::set<std::string>{"site:1"});
}

TEST_F(NewsMarksTest, AFailedWriteIsLoggedAndTheMarksStay) {
  f.make_unreadable("state/news/read.json");
  (void)f.new_log_lines();
  mark({"site:1"});
  // The marks in memory are not rolled back when the save fails.
  EXPECT_EQ(read(), std::set<std::string>{"site:1"});
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("news: read marks not saved: ")) << lines[0];
}

}  // namespace
}  // namespace kovra::runtime
