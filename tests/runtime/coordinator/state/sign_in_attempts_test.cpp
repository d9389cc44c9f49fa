/*
 * Drives sign-in attempts through AccountPort and checks what ends up in the coordinator's state
 * and in the snapshots it sends. The attempt tests plant a numbered attempt in the sign_in_key
 * record, then call the port with that number or an older one. The number ties a call to its
 * attempt: a call whose number is not the running attempt's must change nothing and publish
 * nothing. The last test leaves attempts aside and sends a logout request to the fixture's fake
 * site.
 */
#include "runtime/coordinator/state/sign_in_attempts.h"

#include "runtime/community/account_port.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace kovra::runtime {
namespace {

using test::CoordinatorFixture;

// Puts a fresh attempt with `id` into the record, as the sign-in command does.
std::shared_ptr<SigninAttempt> begin_attempt(CoordinatorFixture& f, std::uint64_t id) {
  // The caller shares ownership, so a test can still read the closed flag after the record has
  // dropped its pointer.
  auto attempt = std::make_shared<SigninAttempt>();
  f.state([&](CoordinatorState& s) {
    // Closing has to come before the new pointer is stored. Overwriting the pointer alone would
    // drop the old attempt without setting its closed flag.
    close_pending_handle(community_area(s).sign_in_key);
    community_area(s).sign_in_key.attempt = attempt;
    community_area(s).sign_in_key.attempt_id = id;
  });
  return attempt;
}

TEST(SigninAttempts, ClosedAttemptNoLongerRunsBeforeItsTaskEnds) {
  CoordinatorFixture f;
  f.use_site();
  f.create();
  auto attempt = begin_attempt(f, 1);
  // The record holds number 1, so asking about 2 gives false even though an attempt is running.
  EXPECT_TRUE(AccountPort(f.shared()).attempt_running(1));
  EXPECT_FALSE(AccountPort(f.shared()).attempt_running(2));

  // No task was started for this attempt, so the closed flag and the emptied pointer come from
  // this call itself and not from a task that finished.
  f.state([](CoordinatorState& s) { close_pending_handle(community_area(s).sign_in_key); });
  EXPECT_TRUE(attempt->closed);
  EXPECT_FALSE(AccountPort(f.shared()).attempt_running(1));
  f.state(
      [](const CoordinatorState& s) { EXPECT_EQ(community_area(s).sign_in_key.attempt, nullptr); });
}

TEST(SigninAttempts, ANewAttemptClosesTheOldOne) {
  CoordinatorFixture f;
  f.use_site();
  f.create();
  auto first = begin_attempt(f, 1);
  // The helper's own close call ends the first attempt here. From then on the record knows number
  // 2, and a question about number 1 is answered with false.
  auto second = begin_attempt(f, 2);
  EXPECT_TRUE(first->closed);
  EXPECT_FALSE(second->closed);
  EXPECT_FALSE(AccountPort(f.shared()).attempt_running(1));
  EXPECT_TRUE(AccountPort(f.shared()).attempt_running(2));
}

TEST(SigninAttempts, OnlyTheFirstEndOfTheCurrentAttemptCounts) {
  CoordinatorFixture f;
  f.use_site();
  f.create();
  (void)begin_attempt(f, 1);
  // Counted after the attempt has begun, so that the comparisons below measure what the two end
  // calls publish.
  const auto sent = f.snapshots().size();

  AccountPort(f.shared()).end_attempt(1, core::SignInProblem::Denied);
  EXPECT_EQ(f.snapshots().size(), sent + 1);
  EXPECT_EQ(f.last_snapshot().body.sign_in.problem, core::SignInProblem::Denied);

  // The first end left no running attempt behind, so this second one finds nothing to end: Denied
  // is not replaced by Failed and the snapshot count stays at sent + 1.
  AccountPort(f.shared()).end_attempt(1, core::SignInProblem::Failed);
  EXPECT_EQ(f.snapshots().size(), sent + 1);
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(community_area(s).sign_in_key.sign_in_problem, core::SignInProblem::Denied);
  });
}

TEST(SigninAttempts, LateAttemptLeavesTheNewerOneAlone) {
  CoordinatorFixture f;
  f.use_site();
  f.create();
  (void)begin_attempt(f, 1);
  (void)begin_attempt(f, 2);
  // Attempt 1 was displaced by attempt 2. Its late failure must neither be stored as the problem
  // nor clear the pointer, which now belongs to attempt 2.
  AccountPort(f.shared()).end_attempt(1, core::SignInProblem::Failed);
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(community_area(s).sign_in_key.sign_in_problem, std::nullopt);
    EXPECT_NE(community_area(s).sign_in_key.attempt, nullptr);
  });

  // An end without a problem is a successful one: the pointer is cleared and the problem stays
  // empty.
  AccountPort(f.shared()).end_attempt(2, std::nullopt);
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(community_area(s).sign_in_key.sign_in_problem, std::nullopt);
    EXPECT_EQ(community_area(s).sign_in_key.attempt, nullptr);
  });
}

// The snapshot tells the attempt's number and where it stands, so that the screen can follow the
// attempt whose address it shows: running, then how it ended.
TEST(SigninAttempts, TheSnapshotFollowsTheAttemptsPhaseToItsEnd) {
  using core::SignInPhase;
  using Step = std::function<void(AccountPort&)>;
  // One row for each way an attempt can stop. Expiry has a phase of its own and carries no
  // problem. The other rows share the phase Ended, where a refusal is told apart by its problem,
  // while success and a sign-out look the same in the snapshot.
  const struct {
    const char* what;
    Step end;
    SignInPhase phase;
    std::optional<core::SignInProblem> problem;
  } cases[] = {
      {"nothing came back within the wait", [](AccountPort& p) { p.expire_attempt(1); },
       SignInPhase::Expired, std::nullopt},
      {"refused on the site", [](AccountPort& p) { p.end_attempt(1, core::SignInProblem::Denied); },
       SignInPhase::Ended, core::SignInProblem::Denied},
      {"signed in", [](AccountPort& p) { p.end_attempt(1, std::nullopt); }, SignInPhase::Ended,
       std::nullopt},
      {"stopped by a sign-out",
       [](AccountPort& p) {
         // This row closes the handle directly instead of going through end_attempt, and publishes
         // afterwards because the checks read the last snapshot. The phase must turn to Ended on
         // this path too.
         p.with_areas([](AccountAreas& a) { close_pending_handle(a.sign_in_key); });
         p.publish();
       },
       SignInPhase::Ended, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CoordinatorFixture f;
    f.use_site();
    f.create();
    // Before the first attempt the number is 0 and the phase is absent, which is different from an
    // attempt that has ended.
    EXPECT_EQ(f.last_snapshot().body.sign_in.attempt, 0u);
    EXPECT_EQ(f.last_snapshot().body.sign_in.phase, std::nullopt);
    (void)begin_attempt(f, 1);
    AccountPort port(f.shared());
    const auto sent = f.snapshots().size();
    EXPECT_TRUE(port.reach_attempt_phase(1, SignInPhase::ByHand));
    EXPECT_EQ(f.snapshots().size(), sent + 1) << "published at once";
    EXPECT_EQ(f.last_snapshot().body.sign_in.attempt, 1u);
    EXPECT_EQ(f.last_snapshot().body.sign_in.phase, SignInPhase::ByHand);

    c.end(port);
    // The number outlives the attempt, so a reader of the snapshot can still match the outcome to
    // the attempt it was following.
    EXPECT_EQ(f.last_snapshot().body.sign_in.attempt, 1u);
    EXPECT_EQ(f.last_snapshot().body.sign_in.phase, c.phase);
    EXPECT_EQ(f.last_snapshot().body.sign_in.problem, c.problem);

    // An attempt that no longer runs moves on to nothing.
    const auto ended = f.snapshots().size();
    // False tells the caller that the phase was not taken. In the first row the second expiry is
    // also a repeat of the first, and it must stay silent as well.
    EXPECT_FALSE(port.reach_attempt_phase(1, SignInPhase::Browser));
    port.expire_attempt(1);
    EXPECT_EQ(f.snapshots().size(), ended);
    EXPECT_EQ(f.last_snapshot().body.sign_in.phase, c.phase);
  }
}

TEST(SigninAttempts, ALateAttemptMovesTheNewerOneOnToNothing) {
  CoordinatorFixture f;
  f.use_site();
  f.create();
  (void)begin_attempt(f, 1);
  (void)begin_attempt(f, 2);
  AccountPort port(f.shared());
  // Attempt 2 gets its phase first, so a call for attempt 1 that was wrongly accepted would show
  // up as ByHand or Expired in place of Browser.
  EXPECT_TRUE(port.reach_attempt_phase(2, core::SignInPhase::Browser));
  EXPECT_FALSE(port.reach_attempt_phase(1, core::SignInPhase::ByHand));
  port.expire_attempt(1);
  EXPECT_EQ(f.last_snapshot().body.sign_in.attempt, 2u);
  EXPECT_EQ(f.last_snapshot().body.sign_in.phase, core::SignInPhase::Browser);
}

TEST(SigninAttempts, LogoutPostsTheKeyOnceAndIgnoresTheAnswer) {
  CoordinatorFixture f;
  auto& site = f.data_host();
  site.set_reply("/auth/launcher/logout", test::FakeReply{}.with_status(500));
  f.create();

  // The request's own task runs on a context of its own, which runs until the task has ended.
  asio::io_context io;
  // The base address ends in a slash, yet the path that arrives must start with a single one.
  AccountPort(f.shared()).spawn_site_logout(io.get_executor(), "issued-key", site.url("/"));
  io.run();

  const auto requests = site.requests();
  // An assertion that stops the test, as the lines below index the first request. It also rules
  // out a retry: a second try after the 500 reply would make the count 2.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/auth/launcher/logout");
  // The key travels in the header, and the body stays empty.
  EXPECT_EQ(requests[0].header("authorization"), "Bearer issued-key");
  EXPECT_EQ(requests[0].body, "");
}

}  // namespace
}  // namespace kovra::runtime
