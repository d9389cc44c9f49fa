/*
 * Drives MainWindowPort over a fake window that queues posted work until run_posted is called,
 * which shows what runs at once and what waits for the window's thread. The port must not keep the
 * window alive, so the tests drop the last shared pointer and go on calling it. The follow state
 * belongs to the caller, who passes the same one to each follow_game_window call.
 */
#include "app/shell/main_window_port.h"

#include "core/snapshot/snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/shell/fake_main_window.h"

namespace kovra::app {
namespace {

using test::FakeMainWindow;

TEST(MainWindowPort, CarriesEveryRequestToTheWindowsThreadInOrder) {
  auto window = std::make_shared<FakeMainWindow>();
  int focus_lost = 0;
  MainWindowPort port(window, [&] { ++focus_lost; });
  core::Snapshot snapshot;
  snapshot.seq = 42;
  // From another thread, as the forwarder calls it: nothing reaches the window there.
  std::thread([&] {
    runtime::WindowFollowState state;
    port.follow_game_window(state, {.launching = true});
    port.follow_game_window(state, {.game_running = true});
    port.emit_snapshot(snapshot);
    port.follow_game_window(state, {});
    port.restore_main_window();
  }).join();
  // The focus report does not wait for the queue: it has come before run_posted. The launching
  // facts ask nothing of the window, so four requests are posted: minimise, the snapshot, the
  // restore for the ended game and the explicit restore.
  EXPECT_EQ(focus_lost, 1);
  EXPECT_TRUE(window->calls.empty());
  EXPECT_EQ(window->run_posted(), 4);
  EXPECT_EQ(window->calls, (std::vector<std::string>{
                               "minimise", "emit snapshot " + core::snapshot_to_json(snapshot),
                               "restore", "restore"}));
}

TEST(MainWindowPort, HidesWhileATrayIsShownAndMinimisesWithout) {
  for (const bool shown : {true, false}) {
    auto window = std::make_shared<FakeMainWindow>();
    window->shown = shown;
    // Following a game also reports lost focus, so the port has to accept an empty callback.
    MainWindowPort port(window, nullptr);
    runtime::WindowFollowState state;
    port.follow_game_window(state, {.launching = true});
    port.follow_game_window(state, {.game_running = true});
    window->run_posted();
    EXPECT_EQ(window->calls, std::vector<std::string>{shown ? "hide" : "minimise"});
  }
}

TEST(MainWindowPort, AWindowThatIsGoneIsAskedNothingAndShowsNoTray) {
  auto window = std::make_shared<FakeMainWindow>();
  window->shown = true;
  MainWindowPort port(window, nullptr);
  EXPECT_TRUE(port.tray_shown());
  window.reset();
  EXPECT_FALSE(port.tray_shown());
  port.hide();
  port.minimise();
  port.restore();
  port.emit_snapshot(core::Snapshot{});
  runtime::WindowFollowState state;
  port.follow_game_window(state, {.launching = true});
  port.follow_game_window(state, {.game_running = true});
  // The state is marked even with no window to put away, so the later restore step still takes
  // place.
  EXPECT_TRUE(state.hidden_for_game);
}

}  // namespace
}  // namespace kovra::app
