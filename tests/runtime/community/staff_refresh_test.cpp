#include "runtime/community/staff_refresh.h"

#include "runtime/coordinator/coordinator.h"
#include "tests/runtime/community/community_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kStaffPath = "/site/api/staff";
constexpr std::string_view kGood =
    R"({"format":1,"staff":true,"superadmin":false,"servers":[{"id":"eu-1","categories":["Admin"],"actions":["kick"]}]})";
constexpr std::string_view kFailLine =
    "community staff: the site did not answer (HTTP 500); asking again later";

struct StaffTest : ::testing::Test {
  test::CommunityFixture f;

  void refresh() {
    auto task = f.start_void(refresh_staff(f.shared()));
    f.finish(task);
    ASSERT_TRUE(task->done());
  }
  StaffWatch watch() {
    return f.state([](const CoordinatorState& s) { return s.staff_watch; });
  }
};

TEST_F(StaffTest, GoodAnswerIsKeptUntilItsNextRefresh) {
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_body(std::string(kGood)));
  f.create_with_site();
  refresh();
  auto w = watch();
  ASSERT_TRUE(w.staff);
  EXPECT_EQ(w.staff->entries.size(), 1u);
  EXPECT_EQ(w.counter, f.generation());
  EXPECT_EQ(w.next_fetch, f.rt.clock.now() + 21600s);
  refresh();
  EXPECT_EQ(f.requests_to(kStaffPath), 1u);
}

TEST_F(StaffTest, FailuresLogOnceAndDropTheList) {
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_body(std::string(kGood)));
  f.create_with_site();
  refresh();
  f.data_host().set_reply(std::string(kStaffPath), test::FakeReply{}.with_status(500));
  for (int i = 0; i < 2; ++i) {
    f.state([&](CoordinatorState& s) { s.staff_watch.next_fetch = f.rt.clock.now(); });
    refresh();
  }
  const auto w = watch();
  EXPECT_FALSE(w.staff);
  EXPECT_EQ(w.next_fetch, f.rt.clock.now() + 300s);
  const auto lines = f.log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kFailLine)), 1);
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
  f.state([](CoordinatorState& s) {
    s.staff_watch.loaded = true;
    s.staff_watch.staff = core::StaffDocument{};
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
  f.state([&](CoordinatorState& s) {
    set_signin_key(s.sign_in_key, std::string(test::kOtherSiteKey), f.rt.clock.now());
  });
  refresh();
  EXPECT_EQ(f.requests_to(kStaffPath), 2u);
  EXPECT_EQ(f.data_host().requests().back().header("authorization"),
            "Bearer " + std::string(test::kOtherSiteKey));
}

}  // namespace
}  // namespace kovra::runtime
