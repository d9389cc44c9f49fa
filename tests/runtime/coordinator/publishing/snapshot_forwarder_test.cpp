/*
 * Runs forward_snapshots against a fake window and checks what it asks of that window and in what
 * order. Snapshots go into a watch channel, the forwarder coroutine picks them up when the manual
 * runtime is drained, and the fake logs the resulting calls. Since the channel keeps only the
 * latest value, a test must drain after each send if it wants that value seen. The last test
 * replaces the hand-fed channel with a real coordinator's, so that publishing and forwarding are
 * checked together.
 */
#include "runtime/coordinator/publishing/snapshot_forwarder.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

// Writes down what the forwarder asked of the window, in order.
class FakeWindow final : public WindowPort {
 public:
  // The state is copied into follows before it is changed, so an entry shows what the forwarder
  // passed in and not what this call left behind.
  void follow_game_window(WindowFollowState& state, const GameWindowFacts& facts) override {
    follows.push_back({state, facts});
    state.hide_pending = facts.launching;  // enough to see that the forwarder keeps the state
  }
  void restore_main_window() override { calls.push_back("restore"); }
  // Only the sequence number is logged, so snapshot 2 appears as "emit 2".
  void emit_snapshot(const core::Snapshot& snapshot) override {
    calls.push_back("emit " + std::to_string(snapshot.seq));
  }

  struct Follow {
    WindowFollowState state;
    GameWindowFacts facts;
  };
  std::vector<Follow> follows;
  std::vector<std::string> calls;
};

core::Snapshot snapshot(std::uint64_t seq) {
  core::Snapshot s;
  s.seq = seq;
  return s;
}

core::Snapshot signed_in(std::uint64_t seq) {
  auto s = snapshot(seq);
  s.body.sign_in.state = core::SignInState::SignedIn;
  return s;
}

core::Snapshot with_problem(std::uint64_t seq, core::SignInProblem problem) {
  auto s = snapshot(seq);
  s.body.sign_in.problem = problem;
  return s;
}

// start() must run before send(), because the sender does not exist until then. It is an optional
// so that a test can destroy it and close the channel.
class Forwarder : public ::testing::Test {
 protected:
  // The first snapshot becomes the channel's initial value and is not sent, so the forwarder finds
  // it already there when it starts.
  void start(core::Snapshot first = snapshot(1)) {
    sender.emplace(std::move(first));
    done = rt.start(run(window, sender->subscribe()));
    rt.drain();
  }
  void send(core::Snapshot s) {
    sender->send(std::move(s));
    rt.drain();
  }

  // The parameters are taken by value because they then live in the coroutine frame; references
  // could outlive what they point to once start() has returned.
  static asio::awaitable<bool> run(std::shared_ptr<WindowPort> window,
                                   async::WatchReceiver<core::Snapshot> receiver) {
    co_await forward_snapshots(std::move(window), std::move(receiver));
    co_return true;
  }

  test::ManualRuntime rt;
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  std::optional<async::WatchSender<core::Snapshot>> sender;
  std::shared_ptr<test::Finished<bool>> done;
};

TEST_F(Forwarder, TheFirstValueIsFollowedButNotEmitted) {
  auto first = snapshot(1);
  first.body.launching = true;
  start(first);
  ASSERT_EQ(window->follows.size(), 1u);
  EXPECT_TRUE(window->follows[0].facts.launching);
  EXPECT_TRUE(window->calls.empty());
}

TEST_F(Forwarder, EachNewValueIsFollowedThenEmitted) {
  start();
  auto running = snapshot(2);
  running.body.game_running = true;
  send(running);
  send(snapshot(3));
  EXPECT_EQ(window->calls, (std::vector<std::string>{"emit 2", "emit 3"}));
  // Three follows stand against two emits because the initial value is followed as well. Index 0
  // is that value, so snapshot 2 is at index 1.
  ASSERT_EQ(window->follows.size(), 3u);
  EXPECT_TRUE(window->follows[1].facts.game_running);
  EXPECT_FALSE(window->follows[2].facts.game_running);
}

// The fake sets hide_pending to the launching flag of each value. Snapshot 1 is launching, so the
// second call comes in with true; snapshot 2 is not, so the third comes in with false. A forwarder
// that made a new state for each value would fail at the second.
TEST_F(Forwarder, TheFollowStateLastsFromOneValueToTheNext) {
  auto launching = snapshot(1);
  launching.body.launching = true;
  start(launching);
  send(snapshot(2));
  send(snapshot(3));
  ASSERT_EQ(window->follows.size(), 3u);
  EXPECT_FALSE(window->follows[0].state.hide_pending);
  EXPECT_TRUE(window->follows[1].state.hide_pending);
  EXPECT_FALSE(window->follows[2].state.hide_pending);
}

// Nothing drains between the three sends, so 2 and 3 are overwritten in the channel before the
// forwarder runs.
TEST_F(Forwarder, ValuesSentWhileBusyAreSkippedForTheLatest) {
  start();
  sender->send(snapshot(2));
  sender->send(snapshot(3));
  sender->send(snapshot(4));
  rt.drain();
  EXPECT_EQ(window->calls, (std::vector<std::string>{"emit 4"}));
}

// A value must have a higher sequence number than the last one handled. After 5, another 5 and a 4
// are neither followed nor emitted, which leaves two follows, for 5 and 6.
TEST_F(Forwarder, StaleValuesAreSkipped) {
  start(snapshot(5));
  send(snapshot(5));
  send(snapshot(4));
  send(snapshot(6));
  EXPECT_EQ(window->calls, (std::vector<std::string>{"emit 6"}));
  EXPECT_EQ(window->follows.size(), 2u);
}

// launch_failed does not simply mean that a launch problem exists: it is true for the first three
// problems and false for SteamNotRunning, as it is when there is no problem.
TEST_F(Forwarder, LaunchProblemsAfterWhichTheGameMayStillComeUpKeepTheArm) {
  struct Case {
    core::Problem problem;
    bool keeps;
  };
  const Case cases[] = {
      {core::Problem::LaunchTimedOut{}, true},
      {core::Problem::BattleyeFailed{}, true},
      {core::Problem::GameExitedEarly{}, true},
      {core::Problem::SteamNotRunning{}, false},
  };
  start();
  // The number must rise with each case or the value would be skipped as stale. The four cases use
  // 2 to 5, which leaves 6 for the last send.
  std::uint64_t seq = 2;
  for (const auto& c : cases) {
    auto s = snapshot(seq++);
    s.body.launch_problem = c.problem;
    send(s);
    EXPECT_EQ(window->follows.back().facts.launch_failed, c.keeps);
  }
  send(snapshot(seq));
  EXPECT_FALSE(window->follows.back().facts.launch_failed);
}

// The change from signed out to signed in triggers the restore, and it comes before the emit of
// the same value. Snapshot 3 is still signed in but changes nothing.
TEST_F(Forwarder, ASignInBringsTheWindowBackOnce) {
  start();
  send(signed_in(2));
  send(signed_in(3));
  EXPECT_EQ(window->calls, (std::vector<std::string>{"restore", "emit 2", "emit 3"}));
}

// The initial value sets the starting point, so being signed in already is not a change.
TEST_F(Forwarder, AlreadySignedInAtStartRestoresNothing) {
  start(signed_in(1));
  send(signed_in(2));
  EXPECT_EQ(window->calls, (std::vector<std::string>{"emit 2"}));
}

// Each value is compared with the one before it. Denied at 2 is new, at 3 it is a repeat, and
// Failed at 4 differs from it. Snapshot 5 has no problem, so the same Failed at 6 counts as new
// again.
TEST_F(Forwarder, EachNewSignInProblemBringsTheWindowBackOnce) {
  start();
  send(with_problem(2, core::SignInProblem::Denied));
  send(with_problem(3, core::SignInProblem::Denied));
  send(with_problem(4, core::SignInProblem::Failed));
  send(snapshot(5));
  send(with_problem(6, core::SignInProblem::Failed));
  EXPECT_EQ(window->calls, (std::vector<std::string>{"restore", "emit 2", "emit 3", "restore",
                                                     "emit 4", "emit 5", "restore", "emit 6"}));
}

TEST_F(Forwarder, EndsWhenTheSenderIsGone) {
  start();
  EXPECT_FALSE(done->done());
  sender.reset();
  rt.drain();
  EXPECT_TRUE(done->done());
  EXPECT_TRUE(window->calls.empty());
}

TEST(ForwarderOnACoordinator, EmitsWhatPublishingSends) {
  test::CoordinatorFixture f;
  f.create();
  auto window = std::make_shared<FakeWindow>();
  // The lambda captures nothing and takes its inputs as parameters. The lambda object is gone
  // after this statement while the coroutine goes on, so captures would dangle but parameters stay
  // in the frame.
  auto forwarding =
      f.rt.start([](std::shared_ptr<WindowPort> port,
                    async::WatchReceiver<core::Snapshot> receiver) -> asio::awaitable<bool> {
        co_await forward_snapshots(std::move(port), std::move(receiver));
        co_return true;
      }(window, f.coordinator().snapshot_channel.subscribe()));
  f.rt.drain();
  const auto first = current_snapshot(f.coordinator()).seq;

  // Both publishes happen before the drain. If this one had counted as a change, the emit below
  // would carry first + 2 instead of first + 1.
  publish_snapshot(f.coordinator());  // nothing changed
  f.coordinator().with_state([](CoordinatorState& s) { s.game.game_running = true; });
  publish_snapshot(f.coordinator());
  f.rt.drain();
  EXPECT_EQ(window->calls, (std::vector<std::string>{"emit " + std::to_string(first + 1)}));
  EXPECT_TRUE(window->follows.back().facts.game_running);
  // The coordinator still holds the channel, so the forwarder goes on waiting for the next value.
  EXPECT_FALSE(forwarding->done());
}

}  // namespace
}  // namespace kovra::runtime
