/*
 * Runs the news commands against a coordinator fixture and checks the traces they leave: programs
 * spawned, log lines, read marks in the community state, and the snapshots and file of a changed
 * mark. Tests start from one site post, key site:1, with usable English and Russian texts and a
 * German one marked untranslated. A post may be marked read only once its link has been started,
 * so the refusal and failure tests also check that the marks stay empty. SetUp takes the log lines
 * of creation first, so that later checks see those of the command alone.
 */
#include "runtime/actions/news_commands.h"

#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/actions/command_driver.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::Problem;

core::FeedPost site_post(std::string id, std::map<std::string, core::PostText> texts) {
  core::FeedPost p;
  p.id = std::move(id);
  p.source = core::NewsSource::Site;
  p.texts = std::move(texts);
  return p;
}

core::PostText text(std::string url, bool untranslated = false) {
  return core::PostText{"title", "", std::move(url), untranslated};
}

const Problem kNotFound{Problem::NewsNotFound{}};

class NewsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    f.create();
    set_posts({
        site_post("1", {{"en", text("https://kovra.example/en/1")},
                        {"ru", text("https://kovra.example/ru/1")},
                        {"de", text("https://kovra.example/de/1", true)}}),
    });
    (void)f.new_log_lines();
  }
  // Replaces the whole kept site feed, so posts of an earlier call are gone, while the read marks
  // stay as they were.
  void set_posts(std::vector<core::FeedPost> posts) {
    f.state([&](CoordinatorState& s) {
      core::NewsFeed feed;
      feed.posts = std::move(posts);
      community_area(s).news.site = KeptFeed{std::move(feed), {}};
    });
  }
  std::set<std::string> read_marks() {
    return f.state(
        [](const CoordinatorState& s) { return community_area(s).news.read_marks.read; });
  }
  // The link is expected as the last argument of each spawned program. Every command needs at
  // least one argument, because back() on an empty list is undefined.
  std::vector<std::string> opened() {
    std::vector<std::string> out;
    for (const auto& command : f.os.programs->spawned()) {
      out.push_back(command.args.back());
    }
    return out;
  }
  ActionResult open(std::string id, core::Language language) {
    return test::run_to_end(f, open_news(f.shared(), std::move(id), language));
  }

  test::CoordinatorFixture f;
};

TEST_F(NewsCommands, OpensTheLinkOfTheLanguageOrEnglishThenMarksThePostRead) {
  struct Case {
    core::Language language;
    std::string link;
  };
  const Case cases[] = {
      {core::Language::Ru, "https://kovra.example/ru/1"},
      {core::Language::Pl, "https://kovra.example/en/1"},  // no Polish text
      {core::Language::De, "https://kovra.example/en/1"},  // German marked untranslated
  };
  // The fixture is not reset between cases: opened() grows, so back() is the newest link, and
  // three openings of site:1 must still leave a single read mark.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_TRUE(open("site:1", c.language));
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(opened().empty());
    EXPECT_EQ(opened().back(), c.link);
  }
  EXPECT_EQ(read_marks(), std::set<std::string>{"site:1"});
  EXPECT_TRUE(f.new_log_lines().empty());
}

TEST_F(NewsCommands, UnknownKeysAndKeysOfAnotherCaseAreNotFoundQuietly) {
  // In turn: an id not in the feed, the source in upper case, a source for which no feed was set,
  // and a trailing space that must not be trimmed away.
  for (std::string key : {"site:2", "SITE:1", "steam:1", "site:1 "}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(open(key, core::Language::En), std::unexpected(kNotFound));
  }
  EXPECT_TRUE(opened().empty());
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_TRUE(read_marks().empty());
}

TEST_F(NewsCommands, ALinkThatBreaksTheLinkRuleIsNotFoundAndNeverStarted) {
  const std::string bad[] = {
      "http://kovra.example/1",    "https://kovra.example:8443/1", "https://Kovra.example/1",
      "https://kovra.example/a b", "https://kovra.example/a\"b",   "https://kovra.example/#x",
      "javascript:alert(1)",       "https://kovra.example/\\..",   "steam://open/console",
  };
  for (const auto& link : bad) {
    SCOPED_TRACE(link);
    // A key is the source and the post id joined by a colon, so id 9 in the site feed is asked for
    // as site:9.
    set_posts({site_post("9", {{"en", text(link)}})});
    EXPECT_EQ(open("site:9", core::Language::En), std::unexpected(kNotFound));
  }
  EXPECT_TRUE(opened().empty());
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_TRUE(read_marks().empty());
}

TEST_F(NewsCommands, ABrowserThatDoesNotStartLeavesThePostUnread) {
  // The text given here must come back unchanged both in the detail of the problem and in the log
  // line.
  test::starts_fail(f, "no browser");
  EXPECT_EQ(open("site:1", core::Language::En),
            std::unexpected(Problem{Problem::ActionFailed{core::Action::OpenNews, "no browser"}}));
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{"OpenNews failed: no browser"});
  EXPECT_TRUE(read_marks().empty());
}

TEST_F(NewsCommands, AHangingBrowserTimesOutAfterTwentySecondsAndLeavesThePostUnread) {
  // Started directly instead of through open(), because the clock has to be moved while the
  // command is still waiting.
  auto run = f.rt.start(open_news(f.shared(), "site:1", core::Language::En));
  f.rt.drain();
  f.rt.advance(20s);
  ASSERT_TRUE(run->done());
  EXPECT_EQ(*run->value,
            std::unexpected(Problem{Problem::ActionFailed{core::Action::OpenNews, "timed out"}}));
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{"OpenNews failed: timed out"});
  EXPECT_TRUE(read_marks().empty());
  // Runs the pool work left over after the timeout. A start that finishes this late must not mark
  // a post the command has already given up on.
  f.rt.pool.run_all();
  f.rt.drain();
  EXPECT_TRUE(read_marks().empty());
}

TEST_F(NewsCommands, MarkNewsReadAlwaysAnswersNullAndChangesOnlyForNewKnownKeys) {
  // An empty list and a list of unknown keys both succeed, yet must neither publish a snapshot nor
  // create the file.
  const auto seen = f.snapshots().size();
  EXPECT_TRUE(test::run_to_end(f, mark_news_read(f.shared(), {})));
  EXPECT_TRUE(test::run_to_end(f, mark_news_read(f.shared(), {"site:7", "steam:1"})));
  EXPECT_EQ(f.snapshots().size(), seen);
  EXPECT_FALSE(f.exists("state/news/read.json"));

  // In a mixed list the unknown site:7 is dropped and the known site:1 is still stored.
  EXPECT_TRUE(test::run_to_end(f, mark_news_read(f.shared(), {"site:7", "site:1"})));
  EXPECT_EQ(read_marks(), std::set<std::string>{"site:1"});
  EXPECT_GT(f.snapshots().size(), seen);
  EXPECT_TRUE(f.exists("state/news/read.json"));
}

}  // namespace
}  // namespace kovra::runtime
