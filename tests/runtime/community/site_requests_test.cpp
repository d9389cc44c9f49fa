/*
 * Runs account confirmation, key rejection, key storage and plain site requests against a fake
 * site, with a clock that moves only when a test advances it. A test sets the reply for a path,
 * lets a pass run, then compares coordinator state, the published snapshot, the log lines and the
 * requests the site received. The sign-in key area of the state links the cases: it holds the due
 * time, the confirmed account and the avatar. Where timing matters, a task is started, drained to
 * its wait for the site, disturbed, and only then finished.
 */
#include "runtime/community/site_requests.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/community/community_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::kSiteKey;

constexpr std::string_view kMePath = "/site/auth/me";
// Carries no status or reason, so a 500 and a 503 produce the same text and are counted together.
// The counts compare whole lines, so this text must match the logged one exactly.
constexpr std::string_view kFailLine =
    "steam sign-in: the site did not confirm the account; asking again later";
constexpr std::string_view kConfirmedLine = "steam sign-in: account confirmed by the site";
constexpr std::string_view kRejectedLine =
    "steam sign-in: the site no longer accepts the key; signed out";

// Builds an answer that passes the format and signed-in checks, so the Steam id alone decides
// whether it is accepted.
std::string me_body(std::string_view steam_id) {
  return std::string(R"({"format":1,"signedIn":true,"steamId":")") + std::string(steam_id) +
         R"(","name":"Player"})";
}

struct ConfirmTest : ::testing::Test {
  test::CommunityFixture f;

  // Runs one confirmation pass to its end. A failed ASSERT here leaves only this helper and the
  // calling test goes on, so a pass that never finishes shows up first as this failure.
  void confirm() {
    auto task = f.start_void(confirm_account(f.shared()));
    f.finish(task);
    ASSERT_TRUE(task->done());
  }
  bool confirmed() {
    return f.state([](const CoordinatorState& s) {
      return community_area(s).sign_in_key.site_account.has_value();
    });
  }
  // Moves the due time to the present instead of moving the clock. Expected times such as now +
  // 300 s therefore stay simple, and no other deadline expires by accident.
  void make_due() {
    f.state(
        [&](CoordinatorState& s) { community_area(s).sign_in_key.confirm_due = f.rt.clock.now(); });
  }
};

TEST_F(ConfirmTest, ConfirmsOnceAndWaitsUntilTheNextConfirmation) {
  f.data_host().set_reply(std::string(kMePath),
                          test::FakeReply{}.with_body(me_body("76561197960287930")));
  f.create_with_site();
  confirm();
  EXPECT_TRUE(confirmed());
  const auto requests = f.data_host().requests();
  // Has to be fatal, since the next line indexes the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer " + std::string(kSiteKey));
  EXPECT_TRUE(f.last_snapshot().body.steam_account.has_value());

  // Not due before 21600 s: no request at all.
  confirm();
  EXPECT_EQ(f.requests_to(kMePath), 1u);
  // Confirmed again: no second "confirmed" line.
  make_due();
  confirm();
  EXPECT_EQ(f.requests_to(kMePath), 2u);
  const auto lines = f.log_lines();
  // Two confirmations succeeded, yet the line appears once: it is logged on the change from
  // unconfirmed to confirmed, not for each success.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kConfirmedLine)), 1);
}

TEST_F(ConfirmTest, TwoFailuresLogOnceAndASuccessRearmsTheLine) {
  f.data_host().set_reply(std::string(kMePath), test::FakeReply{}.with_status(500));
  f.create_with_site();
  confirm();
  EXPECT_TRUE(f.logged(kFailLine));
  const auto due =
      f.state([](const CoordinatorState& s) { return community_area(s).sign_in_key.confirm_due; });
  // A failed pass asks again after 300 s, where a confirmed account waits 21600 s. The clock has
  // not been advanced since the pass, so the sum is exact.
  EXPECT_EQ(due, f.rt.clock.now() + 300s);
  make_due();
  confirm();
  auto lines = f.log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kFailLine)), 1);

  f.data_host().set_reply(std::string(kMePath),
                          test::FakeReply{}.with_body(me_body("76561197960287930")));
  // The last failure put the next attempt 300 s ahead; without this the pass would send nothing
  // and the account would stay unconfirmed.
  make_due();
  confirm();
  EXPECT_TRUE(confirmed());
  f.data_host().set_reply(std::string(kMePath), test::FakeReply{}.with_status(503));
  make_due();
  confirm();
  EXPECT_FALSE(confirmed());  // the account is dropped on failure
  lines = f.log_lines();
  // One line for the two 500 answers, one for the 503 after the success. The success in between is
  // what allows the second.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(kFailLine)), 2);
}

TEST_F(ConfirmTest, SteamIdsOutsideTheIndividualRangeAreFailures) {
  struct Case {
    std::string_view body;
    bool confirmed;
  };
  // The bounds are inclusive. 76561202255233023 - 76561197960265728 = 4294967295, so the lower
  // number plus 1 up to plus 4294967295 is accepted, while plus 0 and plus 4294967296 are not. The
  // last two rows carry a valid id and fail on signedIn and on format alone.
  const Case cases[] = {
      {R"({"format":1,"signedIn":true,"steamId":"76561197960265729"})", true},   // lowest
      {R"({"format":1,"signedIn":true,"steamId":"76561202255233023"})", true},   // highest
      {R"({"format":1,"signedIn":true,"steamId":"76561197960265728"})", false},  // below
      {R"({"format":1,"signedIn":true,"steamId":"76561202255233024"})", false},  // above
      {R"({"format":1,"signedIn":true,"steamId":"7656119796026572"})", false},   // 16 digits
      {R"({"format":1,"signedIn":false,"steamId":"76561197960265729"})", false},
      {R"({"format":2,"signedIn":true,"steamId":"76561197960265729"})", false},
  };
  f.create_with_site();
  // All rows share one fixture, so state carries over: the second row leaves a confirmed account
  // that the third must drop. Each row has to be made due again, because the previous result moved
  // the next attempt 300 s or 21600 s ahead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    f.data_host().set_reply(std::string(kMePath), test::FakeReply{}.with_body(std::string(c.body)));
    make_due();
    confirm();
    EXPECT_EQ(confirmed(), c.confirmed);
  }
}

// A 401 is not treated like a 500: instead of a later retry, the key leaves both the state and the
// disk, and the snapshot shows signed out.
TEST_F(ConfirmTest, RejectedKeySignsOutAndRemovesTheFile) {
  f.data_host().set_reply(std::string(kMePath), test::FakeReply{}.with_status(401));
  f.create_with_site();
  confirm();
  EXPECT_FALSE(f.signed_in());
  EXPECT_FALSE(f.exists("signin.key"));
  EXPECT_TRUE(f.logged(kRejectedLine));
  EXPECT_EQ(f.last_snapshot().body.sign_in.state, core::SignInState::SignedOut);
  // Checks each logged line, not just the rejection, because the key must not reach the log on any
  // step of this path.
  for (const auto& line : f.log_lines()) {
    EXPECT_EQ(line.find(kSiteKey), std::string::npos) << line;
  }
}

TEST_F(ConfirmTest, RejectionOfAnOlderKeyChangesNothing) {
  f.data_host().set_reply(std::string(kMePath), test::FakeReply{}.with_status(401));
  f.create_with_site();
  // Read before the key is replaced, so it names the old key. Read afterwards, it would match the
  // current key and the rejection would rightly sign out.
  const auto old_generation = f.generation();
  f.state([&](CoordinatorState& s) {
    set_signin_key(community_area(s).sign_in_key, std::string(test::kOtherSiteKey),
                   f.rt.clock.now());
  });
  // Called directly with the old generation, as if a 401 for the old key came in after the new one
  // was set. The generation mismatch has to make it leave state, file and log alone.
  auto task = f.start_void(drop_rejected_key(f.shared(), old_generation));
  f.finish(task);
  EXPECT_TRUE(f.signed_in());
  EXPECT_TRUE(f.exists("signin.key"));
  EXPECT_FALSE(f.logged(kRejectedLine));
}

TEST_F(ConfirmTest, AnswerForAKeyReplacedMeanwhileIsDropped) {
  f.data_host().set_reply(std::string(kMePath),
                          test::FakeReply{}.with_body(me_body("76561197960287930")));
  f.create_with_site();
  // Started but not finished, which leaves a gap between request and answer in which the key can
  // change.
  auto task = f.start_void(confirm_account(f.shared()));
  f.rt.drain();  // the pass has claimed the confirmation and sent its request
  f.state([&](CoordinatorState& s) {
    set_signin_key(community_area(s).sign_in_key, std::string(test::kOtherSiteKey),
                   f.rt.clock.now());
  });
  f.finish(task);
  // The answer itself is valid and would confirm the account, so only the change of key can be the
  // reason it is dropped.
  EXPECT_FALSE(confirmed());
  EXPECT_FALSE(f.logged(kConfirmedLine));
}

TEST_F(ConfirmTest, RemovingAMissingKeyFileSucceeds) {
  f.create_with_site(std::nullopt);
  // Storing no key means removing the file. The fixture began without a key, so there is nothing
  // to remove, and that must count as success so that signing out can be repeated.
  auto task = f.rt.start(store_signin_key(f.shared(), std::nullopt));
  f.finish(task);
  ASSERT_TRUE(task->done());
  EXPECT_TRUE(task->value->has_value());
}

TEST_F(ConfirmTest, SiteRequestTimesOutAtItsDeadline) {
  f.data_host().set_reply("/site/slow", test::FakeReply{}.with_stall());
  f.create_with_site();
  SiteRequest request{.address = f.data_host().url("/site/slow"),
                      .key = std::nullopt,
                      .body = std::nullopt,
                      .limit = kSiteSmallAnswerLimit,
                      .post = false,
                      .deadline = 10s};
  auto task = f.rt.start(site_request(f.shared(), std::move(request)));
  f.rt.drain();
  // The request must have reached the host before the clock moves; only then does the deadline
  // expire while an answer is pending.
  ASSERT_TRUE(f.data_host().wait_for_requests(1));
  // Exactly the deadline given in the request: 10 s is already enough, not one tick more.
  f.rt.advance(10s);
  f.finish(task);
  ASSERT_TRUE(task->done());
  ASSERT_FALSE(task->value->has_value());
  EXPECT_EQ(task->value->error(), "timed out");
}

// An HTTP status, even 404, is a value and not an error; errors are for requests without an
// answer, such as a timeout. The body "nope" is discarded, so callers can't mistake an error page
// for data.
TEST_F(ConfirmTest, EveryStatusIsAnAnswerWithoutBodyOutsideSuccess) {
  f.data_host().set_reply("/site/x", test::FakeReply{}.with_status(404).with_body("nope"));
  f.create_with_site();
  SiteRequest request{.address = f.data_host().url("/site/x"),
                      .key = std::nullopt,
                      .body = std::nullopt,
                      .limit = kSiteSmallAnswerLimit,
                      .post = false,
                      .deadline = kSiteRequestDeadline};
  auto task = f.rt.start(site_request(f.shared(), std::move(request)));
  f.finish(task);
  // Checks both layers before they are dereferenced: that the task has finished, and that its
  // result holds an answer instead of an error.
  ASSERT_TRUE(task->done() && task->value->has_value());
  EXPECT_EQ((*task->value)->status, 404);
  EXPECT_TRUE((*task->value)->body.empty());
}

// An avatar fetched once stays with its address: a later confirmation with the same address uses
// it without a fetch (the address is on Steam's host, which a test never reaches), and a failed
// confirmation drops the account but keeps the avatar for the next success.
TEST_F(ConfirmTest, TheSameAvatarAddressIsNotFetchedAgain) {
  constexpr std::string_view kAvatar = "https://avatars.steamstatic.com/0123abcd_full.jpg";
  // The address comes first and the image as a data URL second. The address is the cache key, so
  // the reply below must repeat it character for character.
  const std::pair<std::string, std::string> cached{std::string(kAvatar),
                                                   "data:image/jpeg;base64,/9j/AA=="};
  f.data_host().set_reply(
      std::string(kMePath),
      test::FakeReply{}.with_body(R"({"format":1,"signedIn":true,"steamId":"76561197960287930",)"
                                  R"("avatar":")" +
                                  std::string(kAvatar) + R"("})"));
  f.create_with_site();
  f.state([&](CoordinatorState& s) { community_area(s).sign_in_key.account = cached; });
  confirm();
  EXPECT_TRUE(confirmed());
  EXPECT_EQ(
      f.state([](const CoordinatorState& s) { return community_area(s).sign_in_key.account; }),
      cached);
  // The snapshot carries the data URL, not the address the site sent.
  EXPECT_EQ(f.last_snapshot().body.steam_account->avatar, cached.second);

  f.data_host().set_reply(std::string(kMePath), test::FakeReply{}.with_status(500));
  make_due();
  confirm();
  EXPECT_FALSE(confirmed());
  EXPECT_EQ(
      f.state([](const CoordinatorState& s) { return community_area(s).sign_in_key.account; }),
      cached);
  // One request for each of the two confirmations.
  EXPECT_EQ(f.data_host().requests().size(), 2u);
}

}  // namespace
}  // namespace kovra::runtime
