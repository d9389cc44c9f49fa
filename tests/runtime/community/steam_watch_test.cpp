#include "runtime/community/steam_watch.h"

#include "runtime/coordinator/coordinator.h"
#include "tests/runtime/community/community_fixture.h"

#include <gtest/gtest.h>

namespace kovra::runtime {
namespace {

// While the game runs in the background the round reads nothing and starts no site job, so a due
// confirmation and a due staff refresh both stay due.
TEST(SteamWatchRound, GameInTheBackgroundSkipsReadsAndJobs) {
  test::CommunityFixture f;
  f.create_with_site();
  f.state([](CoordinatorState& s) {
    s.game_running = true;
    s.window_focused = false;
  });
  const core::SteamAccount kept{"76561197960287930", "kept", std::nullopt, false};
  f.state([&](CoordinatorState& s) { s.steam_watch = kept; });
  auto task = f.start_void(steam_watch_once(f.shared()));
  f.rt.drain();
  ASSERT_TRUE(task->done());
  EXPECT_EQ(f.rt.pool.run_all(), 0u);
  f.rt.drain();
  EXPECT_TRUE(f.data_host().requests().empty());
  EXPECT_EQ(f.state([](const CoordinatorState& s) { return s.steam_watch; }), kept);
  EXPECT_TRUE(f.state([](const CoordinatorState& s) { return s.sign_in_key.confirm_due; }));
}

}  // namespace
}  // namespace kovra::runtime
