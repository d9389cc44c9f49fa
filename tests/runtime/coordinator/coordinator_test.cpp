/*
 * Exercises the administrator flag, the coordinator's locked state and some helpers that work on
 * plain state, then the HTTP client and the log of a coordinator made by the fixture.
 * begin_admin_action sets the flag and returns a guard that clears it on destruction, unless
 * keep_running has handed that duty to a later end_admin_action. State is read and written through
 * with_state, and what the page would see is read from the last published snapshot.
 */
#include "runtime/coordinator/coordinator.h"

#include "platform/base/path_text.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace kovra::runtime {
namespace {

using test::CoordinatorFixture;

// The administrator flag is process-wide: every test leaves it clear.
class AdminFlag : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the body, so a flag left set elsewhere is
  // reported here and not as a puzzling refusal later.
  void SetUp() override { ASSERT_FALSE(admin_action_running()); }
  // Runs after a failed assertion too, so a test that stops halfway does not pass a set flag on to
  // the next one.
  void TearDown() override { end_admin_action(); }
};

TEST_F(AdminFlag, SecondActionIsRefusedWhileTheFirstRuns) {
  auto first = begin_admin_action();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(admin_action_running());
  // The second caller is not made to wait: it gets an error at once and has to try again itself.
  const auto second = begin_admin_action();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "another administrator action is still in progress");
  // The refusal leaves the flag to the first action.
  EXPECT_TRUE(admin_action_running());
}

TEST_F(AdminFlag, GuardClearsTheFlagOnEveryPath) {
  {
    auto guard = begin_admin_action();
    ASSERT_TRUE(guard.has_value());
  }
  EXPECT_FALSE(admin_action_running());

  // Unwinding destroys the guard before the exception reaches the macro's handler, so the flag is
  // already clear at the next check.
  EXPECT_THROW(
      {
        auto guard = begin_admin_action();
        ASSERT_TRUE(guard.has_value());
        throw std::runtime_error("elevated command failed");
      },
      std::runtime_error);
  EXPECT_FALSE(admin_action_running());

  // Moved into whoever finishes the action: cleared once, when that one ends.
  std::optional<AdminActionGuard> kept;
  {
    auto guard = begin_admin_action();
    ASSERT_TRUE(guard.has_value());
    kept.emplace(std::move(*guard));
  }
  // The guard that was moved from has been destroyed by now; the flag being still set shows that
  // its destructor gave up the duty to clear it.
  EXPECT_TRUE(admin_action_running());
  kept.reset();
  EXPECT_FALSE(admin_action_running());
  EXPECT_TRUE(begin_admin_action().has_value());
}

// After keep_running the end of the scope no longer clears the flag. Until someone calls
// end_admin_action, every further action is refused.
TEST_F(AdminFlag, UnfinishedElevatedRunKeepsTheFlagUntilItsWaiterEndsIt) {
  {
    auto guard = begin_admin_action();
    ASSERT_TRUE(guard.has_value());
    guard->keep_running();
  }
  EXPECT_TRUE(admin_action_running());
  EXPECT_FALSE(begin_admin_action().has_value());
  end_admin_action();
  EXPECT_FALSE(admin_action_running());
  EXPECT_TRUE(begin_admin_action().has_value());
}

TEST(CoordinatorState, ThrowInsideTheStateSectionLeavesTheStateUsable) {
  CoordinatorFixture f;
  auto& c = *f.create();
  EXPECT_THROW(c.with_state([](CoordinatorState& s) {
    s.game.game_running = true;
    throw std::runtime_error("broken command");
  }),
               std::runtime_error);
  // The lock is free again and what was written before the throw stays.
  const bool running = c.with_state([](const CoordinatorState& s) { return s.game.game_running; });
  EXPECT_TRUE(running);
  publish_snapshot(c);
  // Creation published number 1 and the section that threw published nothing, so this snapshot is
  // number 2.
  EXPECT_EQ(f.last_snapshot().seq, 2u);
  EXPECT_TRUE(f.last_snapshot().body.game_running);
}

// The result is null only for an empty list. An id that is unset or no longer listed, like "gone",
// falls back to the first server, so callers need a null check but no check of the stored choice.
TEST(CoordinatorState, EffectiveServerIsTheChosenOneElseTheFirst) {
  CoordinatorState s;
  EXPECT_EQ(effective_server(s), nullptr);
  s.server_list.servers.resize(2);
  s.server_list.servers[0].id = "eu-1";
  s.server_list.servers[1].id = "ru-2";
  EXPECT_EQ(effective_server(s)->id, "eu-1");
  s.settings.server_id = "ru-2";
  EXPECT_EQ(effective_server(s)->id, "ru-2");
  s.settings.server_id = "gone";
  EXPECT_EQ(effective_server(s)->id, "eu-1");
}

TEST(CoordinatorState, NewsStoreKeepsReadMarksWhenCleared) {
  core::ReadState marks;
  marks.read = {"site:1"};
  auto store = new_news_store(marks);
  EXPECT_EQ(store.generation, 0u);
  store.site.feed = core::NewsFeed{};
  store.steam.status.loaded = true;
  clear_news_store(store);
  EXPECT_FALSE(store.site.feed);
  EXPECT_FALSE(store.steam.status.loaded);
  // Each clearing raises the generation by one, which lets a holder of an older number see that
  // the store has been emptied since.
  EXPECT_EQ(store.generation, 1u);
  EXPECT_EQ(store.read_marks, marks);
}

TEST(ListSteps, PostKeysOfKeptFeedsOnly) {
  NewsStore news = new_news_store({});
  const auto post = [](std::string id, core::NewsSource source) {
    core::FeedPost p;
    p.id = std::move(id);
    p.source = source;
    return p;
  };
  core::NewsFeed site;
  site.posts.push_back(post("7", core::NewsSource::Site));
  core::NewsFeed steam;
  steam.posts.push_back(post("9", core::NewsSource::Steam));
  news.site.feed = site;
  news.steam.feed = steam;
  // A key is the source and the post id joined by a colon, and both must match: "site:8" names no
  // post, and "steam:7" pairs the site post's id with the wrong source. The kept keys stay in the
  // order given.
  EXPECT_EQ(keep_existing_post_keys({"steam:9", "site:8", "site:7", "steam:7"}, news),
            (std::vector<std::string>{"steam:9", "site:7"}));
}

}  // namespace
}  // namespace kovra::runtime

namespace kovra::runtime {
namespace {

TEST(CoordinatorFixtureDataHost, AnswersThroughTheCoordinatorsClient) {
  test::CoordinatorFixture f;
  f.data_host().set_reply("/instances/eu-1/world.json", test::FakeReply{}.with_body("{}"));
  auto& c = *f.create();
  ASSERT_TRUE(c.config.data_base_url);
  platform::HttpRequest request;
  // The base address ends in a slash, so the path is appended without one, while set_reply above
  // takes the same path with its leading slash.
  request.url = *c.config.data_base_url + "instances/eu-1/world.json";
  request.limit = 1024;
  const auto outcome = c.context().http_request(request, {});
  const auto* answer = std::get_if<platform::HttpAnswer>(&outcome);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "{}");
}

// A data folder whose log cannot be written: the snapshot names the log its lines went to instead,
// so that the page can say where the details of a failure are; once the data folder's log takes
// lines again, it names none.
TEST(CoordinatorLogPlace, TheSnapshotNamesWhereTheLogsLinesGo) {
  CoordinatorFixture f;
  // Writing a file below launcher.log turns that name into a folder, so the log cannot be opened
  // there as a file.
  f.write("logs/launcher.log/kept", "a folder in the log's place");
  f.create();
  f.coordinator().context().log_line("a failure's details");
  // The log is waited for before the runtime is drained, because a snapshot can name the other
  // place only once the line has gone there.
  f.coordinator().context().log().wait_idle();
  f.rt.drain();
  const auto place = f.coordinator().context().log().place();
  ASSERT_TRUE(place.elsewhere);
  EXPECT_EQ(place.elsewhere->parent_path(), f.dir / "temporary");
  // make_preferred changes the path in place, hence the copy.
  auto shown = *place.elsewhere;
  EXPECT_EQ(f.last_snapshot().body.launcher.log_elsewhere,
            platform::path_text(shown.make_preferred()));
  EXPECT_FALSE(f.last_snapshot().body.launcher.log_lost);

  // Removing the folder frees the name. The same coordinator then returns to the data folder's log
  // with its next line, without being made again.
  std::filesystem::remove_all(f.data_dir() / "logs/launcher.log");
  f.coordinator().context().log_line("in the data folder again");
  f.coordinator().context().log().wait_idle();
  f.rt.drain();
  EXPECT_EQ(f.last_snapshot().body.launcher.log_elsewhere, std::nullopt);
}

}  // namespace
}  // namespace kovra::runtime
