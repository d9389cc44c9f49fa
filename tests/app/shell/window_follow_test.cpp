/*
 * Feeds series of game facts to follow_game_window and checks what it asks of the main window. A
 * launch arms the state, a running game then puts the window away once, and the end of that game
 * brings it back. The state carries this from one snapshot to the next, so the same facts can lead
 * to different calls depending on what came before.
 */
#include "app/shell/window_follow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::app {
namespace {

using runtime::GameWindowFacts;
using runtime::WindowFollowState;

// Records the requests in order. The tray answer is fixed at construction, because it decides
// between hide and minimise: without a tray a hidden window would leave the player no icon to
// bring it back.
class FakeWindow : public MainWindowControl {
 public:
  explicit FakeWindow(bool tray) : tray_(tray) {}
  bool tray_shown() const override { return tray_; }
  void hide() override { calls.push_back("hide"); }
  void minimise() override { calls.push_back("minimise"); }
  void restore() override { calls.push_back("restore"); }
  void focus_lost() override { calls.push_back("focus_lost"); }

  std::vector<std::string> calls;

 private:
  bool tray_;
};

constexpr GameWindowFacts kIdle{};
constexpr GameWindowFacts kLaunching{.launching = true};
constexpr GameWindowFacts kRunning{.game_running = true};
// A failure reported when neither a launch nor a game is going on any more.
constexpr GameWindowFacts kFailedLate{.launch_failed = true};

struct Case {
  std::string name;
  // One entry for each call of follow_game_window, in order and all on the same state.
  std::vector<GameWindowFacts> snapshots;
  // The window calls of all snapshots together, with a tray shown.
  std::vector<std::string> with_tray;
};

class FollowGameWindow : public ::testing::TestWithParam<Case> {};

TEST_P(FollowGameWindow, PutsTheWindowAwayOnceAndBringsItBack) {
  for (bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "tray shown" : "no tray");
    FakeWindow window(tray);
    WindowFollowState state;
    for (const auto& facts : GetParam().snapshots)
      follow_game_window(state, facts, window);
    // The cases are written for a shown tray. Without one just the way of putting the window away
    // changes, so "hide" becomes "minimise" and the focus and restore calls stay as they are.
    std::vector<std::string> expected = GetParam().with_tray;
    if (!tray)
      for (auto& call : expected)
        if (call == "hide")
          call = "minimise";
    EXPECT_EQ(window.calls, expected);
  }
}

// In EarlyExitKeepsTheArm the launch arms, the failure leaves it armed and the running game still
// hides the window. In ArmDropsWithoutLaunchOrFailure idle facts come between, so the same running
// game causes no call. A game already running at the start was never armed for, so its end
// restores nothing either. After a full round the state is fresh again, and a second launch
// repeats the same calls.
INSTANTIATE_TEST_SUITE_P(
    Snapshots, FollowGameWindow,
    ::testing::Values(
        Case{"LaunchThenGame", {kLaunching, kRunning}, {"focus_lost", "hide"}},
        Case{
            "GameGoneBringsBack", {kLaunching, kRunning, kIdle}, {"focus_lost", "hide", "restore"}},
        Case{"GameRunningAtStartStays", {kRunning, kRunning, kIdle}, {}},
        Case{"EarlyExitKeepsTheArm", {kLaunching, kFailedLate, kRunning}, {"focus_lost", "hide"}},
        Case{"ArmDropsWithoutLaunchOrFailure", {kLaunching, kIdle, kRunning}, {}},
        Case{"FailureWithoutLaunchDoesNotArm", {kFailedLate, kRunning}, {}},
        Case{"SecondRunningSnapshotDoesNothing",
             {kLaunching, kRunning, kRunning},
             {"focus_lost", "hide"}},
        Case{"LaunchingWhileRunningDoesNotRearm",
             {kLaunching, kRunning, GameWindowFacts{.game_running = true, .launching = true}},
             {"focus_lost", "hide"}},
        Case{"SecondGameAfterSecondLaunch",
             {kLaunching, kRunning, kIdle, kLaunching, kRunning},
             {"focus_lost", "hide", "restore", "focus_lost", "hide"}},
        Case{"RestoredOnlyOnce",
             {kLaunching, kRunning, kIdle, kIdle},
             {"focus_lost", "hide", "restore"}}),
    [](const auto& c) { return c.param.name; });

TEST(FollowGameWindowState, RestoreComesEvenWhenTheHideFoundNoWindow) {
  // The hidden mark is set before the window is asked, so a window that was gone at the hide
  // still gets its restore request (which then finds no window either).
  FakeWindow window(true);
  WindowFollowState state;
  follow_game_window(state, kLaunching, window);
  // Launching alone sets the pending mark; the running game then trades it for hidden_for_game,
  // and the idle facts clear that one.
  EXPECT_TRUE(state.hide_pending);
  follow_game_window(state, kRunning, window);
  EXPECT_FALSE(state.hide_pending);
  EXPECT_TRUE(state.hidden_for_game);
  follow_game_window(state, kIdle, window);
  EXPECT_FALSE(state.hidden_for_game);
  EXPECT_EQ(window.calls.back(), "restore");
}

}  // namespace
}  // namespace kovra::app
