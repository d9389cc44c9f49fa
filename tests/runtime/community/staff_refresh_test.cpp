/*
 * Drives the staff refresh pass against a fake site and checks when it asks, what it keeps and
 * what the snapshot shows. The watch record in the community state carries the list, the key
 * generation it belongs to, the next fetch time and whether a failure was already logged. A pass
 * asks only if a key is present and the fetch is due or the key is new. Tests make a fetch due by
 * setting its time or by advancing the clock, and replace the key mid-request to check that late
 * answers are dropped.
 */
#include "runtime/community/staff_refresh.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/runtime/community/community_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kStaffPath = "/site/api/staff";
// A plain staff member with one entry, for eu-1. Tests that show a snapshot depend on that id
// matching the listed server.
constexpr std::string_view kGood =
    R"({"format":1,"staff":true,"superadmin":false,"servers":[{"id":"eu-1","categories":["Admin"],"actions":["kick"]}]})";
// Unlike the confirmation's line, this one contains the status, so counts against it cover HTTP
// 500 only.
constexpr std::string_view kStaffFailLine =
    "community staff: the site did not answer (HTTP 500); asking again later";

struct StaffTest : ::testing::Test {
  test::CommunityFixture f;

  // Runs one pass to its end. It also passes when the pass had nothing to do, so tests count
  // requests to tell the two apart.
  void refresh() {
    auto task = f.start_void(refresh_staff(f.shared()));
    f.finish(task);
    ASSERT_TRUE(task->done());
  }
  // Returns a copy, so a value read earlier does not follow later passes.
  StaffWatch watch() {
    return f.state([](const CoordinatorState& s) { return s.community.staff_watch; });
  }
};

TEST_F(StaffTest, GoodAnswerIsKeptUntilItsNextRefresh) {
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_body(std::string(kGood)));
  f.create_with_site();
  refresh();
  auto w = watch();
  ASSERT_TRUE(w.staff);
  EXPECT_EQ(w.staff->entries.size(), 1u);
  // The list is tied to the key generation it was fetched with; this is how a later pass notices
  // that the key has changed.
  EXPECT_EQ(w.counter, f.generation());
  EXPECT_EQ(w.next_fetch, f.rt.clock.now() + 21600s);
  refresh();
  // The second pass comes before next_fetch, 21600 s away, and so sends nothing.
  EXPECT_EQ(f.requests_to(kStaffPath), 1u);
}

TEST_F(StaffTest, FailuresLogOnceAndDropTheList) {
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_body(std::string(kGood)));
  f.create_with_site();
  refresh();
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_status(500));
  for (int i = 0; i < 2; ++i) {
    // The good answer set the next fetch 21600 s ahead and each failure sets it 300 s ahead, so it
    // has to be pulled back before each pass.
    f.state([&](CoordinatorState& s) { s.community.staff_watch.next_fetch = f.rt.clock.now(); });
    refresh();
  }
  const auto w = watch();
  // A list held from an earlier good answer does not outlive a failure: staff rights are not shown
  // on old data.
  EXPECT_FALSE(w.staff);
  EXPECT_EQ(w.next_fetch, f.rt.clock.now() + 300s);
  const auto lines = f.log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kStaffFailLine)), 1);
  // One good fetch and two failed ones. This proves that the second failure really asked and was
  // merely not logged again.
  EXPECT_EQ(f.requests_to(kStaffPath), 3u);
}

TEST_F(StaffTest, RejectedKeySignsOut) {
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_status(401));
  f.create_with_site();
  refresh();
  EXPECT_FALSE(f.signed_in());
  EXPECT_FALSE(f.exists("signin.key"));
}

TEST_F(StaffTest, SignedOutClearsTheRecordWithoutARequest) {
  f.create_with_site(std::nullopt);
  // Plants a record as if left over from an earlier sign-in. Without a key the pass must clear it
  // by itself, as there is no one to ask for.
  f.state([](CoordinatorState& s) {
    s.community.staff_watch.loaded = true;
    s.community.staff_watch.staff = core::StaffDocument{};
  });
  refresh();
  EXPECT_FALSE(watch().loaded);
  EXPECT_FALSE(watch().staff);
  EXPECT_EQ(f.requests_to(kStaffPath), 0u);
}

TEST_F(StaffTest, NewKeyRefreshesAtOnce) {
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_body(std::string(kGood)));
  f.create_with_site();
  refresh();
  // The first answer set the next fetch 21600 s ahead and the clock does not move, so only the new
  // key can cause the second request.
  f.state([&](CoordinatorState& s) {
    set_signin_key(s.community.sign_in_key, std::string(test::kOtherSiteKey), f.rt.clock.now());
  });
  refresh();
  EXPECT_EQ(f.requests_to(kStaffPath), 2u);
  EXPECT_EQ(f.data_host().requests().back().header("authorization"),
            "Bearer " + std::string(test::kOtherSiteKey));
}

TEST_F(StaffTest, AGoodAnswerRearmsTheFailureLine) {
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_status(500));
  f.create_with_site();
  refresh();
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_body(std::string(kGood)));
  // Exactly the retry delay after a failure. Below, 21600 s is the delay after a good answer; a
  // shorter step would send no request, and the second failure would never be logged.
  f.rt.advance(300s);
  refresh();
  EXPECT_FALSE(watch().failure_reported);
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_status(500));
  f.rt.advance(21600s);
  refresh();
  const auto lines = f.log_lines();
  // The 500 before the good answer and the 500 after it give one line each.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kStaffFailLine)), 2);
}

// Success is judged by the content and not by the status: format 2 arrives with HTTP 200 and still
// fails, which is why the logged line shows 200.
TEST_F(StaffTest, UnknownFormatIsAFailureWithItsStatus) {
  f.data_host().set_reply(std::string(kStaffPath),
                          test::FakeReply{}.with_body(R"({"format":2,"staff":true})"));
  f.create_with_site();
  refresh();
  EXPECT_FALSE(watch().staff);
  EXPECT_TRUE(f.logged("community staff: the site did not answer (HTTP 200); asking again later"));
}

// What the snapshot shows for the shown server: staff elsewhere only is nothing; a super
// administrator without an entry is one with empty lists; signed out is nothing at once.
TEST_F(StaffTest, ShownForTheShownServerOnly) {
  struct Row {
    std::string name;
    std::string body;
    std::optional<core::Staff> shown;
  };
  const std::vector<Row> rows = {
      {"staff on eu-1", std::string(kGood), core::Staff{false, {"Admin"}, {"kick"}}},
      {"staff elsewhere only",
       R"({"format":1,"staff":true,"superadmin":false,"servers":[{"id":"eu-2","categories":["Admin"],"actions":["kick"]}]})",
       std::nullopt},
      {"super administrator without an entry",
       R"({"format":1,"staff":true,"superadmin":true,"servers":[]})", core::Staff{true, {}, {}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh fixture for each row, because the end of the loop removes the key and the list of
    // one row must not reach the next.
    test::CommunityFixture g;
    g.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_body(row.body));
    g.create_with_site();
    // Makes eu-1 the shown server. In the second row the entry is for eu-2, so nothing matches and
    // no staff is shown.
    g.list_servers({test::listed_server("eu-1")}, std::nullopt);
    auto task = g.start_void(refresh_staff(g.shared()));
    g.finish(task);
    EXPECT_EQ(g.last_snapshot().body.staff, row.shown);
    g.state([&](CoordinatorState& s) {
      set_signin_key(s.community.sign_in_key, std::nullopt, g.rt.clock.now());
    });
    // Publishes without another refresh pass, so the snapshot has to drop the staff as soon as the
    // key is gone, not at the next fetch.
    publish_snapshot(g.coordinator());
    EXPECT_FALSE(g.last_snapshot().body.staff);
  }
}

// A pass started while another one waits for the site ends at once.
TEST_F(StaffTest, OnePassAtATime) {
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_stall());
  f.create_with_site();
  auto first = f.start_void(refresh_staff(f.shared()));
  f.rt.drain();
  ASSERT_TRUE(f.data_host().wait_for_requests(1));
  // Must end while the first pass still waits: the helper asserts that it finished, although the
  // site has not answered.
  refresh();
  // Lets the first request run into its deadline, as the stalled site would never answer it.
  f.rt.advance(25s);
  f.finish(first);
  ASSERT_TRUE(first->done());
  EXPECT_EQ(f.requests_to(kStaffPath), 1u);
  EXPECT_TRUE(f.logged("community staff: the site did not answer (timed out); asking again later"));
}

TEST_F(StaffTest, AnswerForAReplacedKeyIsDroppedWithoutPublishing) {
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_body(std::string(kGood)));
  f.create_with_site();
  auto first = f.start_void(refresh_staff(f.shared()));
  f.rt.drain();
  ASSERT_TRUE(f.data_host().wait_for_requests(1));
  f.state([&](CoordinatorState& s) {
    set_signin_key(s.community.sign_in_key, std::string(test::kOtherSiteKey), f.rt.clock.now());
  });
  // Taken after the key change, so a difference can come only from the rest of the pass. An equal
  // value shows that the dropped answer published nothing.
  const auto seq = f.state([](const CoordinatorState& s) { return s.seq; });
  f.finish(first);
  EXPECT_FALSE(watch().staff);
  EXPECT_EQ(f.state([](const CoordinatorState& s) { return s.seq; }), seq);
}

}  // namespace
}  // namespace kovra::runtime
