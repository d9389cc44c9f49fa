#include "runtime/launch/vpn_bypass_setting.h"

#include "core/records/settings.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

namespace kovra::runtime {
namespace {

using core::Problem;

class VpnBypassSetting : public ::testing::Test {
 protected:
  ActionResult run(bool on) {
    auto r = f.rt.start(set_vpn_bypass(f.shared(), on));
    for (int step = 0; step < 200 && !r->done(); ++step) {
      f.rt.drain();
      const auto held = f.rt.pool.held();
      if (!held.empty()) {
        f.rt.pool.run(held.front());
      }
      f.rt.drain();
    }
    EXPECT_TRUE(r->done());
    return r->done() ? *r->value : ActionResult{};
  }

  test::CoordinatorFixture f;
};

TEST_F(VpnBypassSetting, OnRecordsTheChoiceAndLeavesTheStatus) {
  f.create();
  f.state([](CoordinatorState& s) { s.vpn_bypass_state = core::VpnBypass::Past; });
  ASSERT_TRUE(run(true));
  f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(s.settings.vpn_bypass);
    EXPECT_EQ(s.vpn_bypass_state, core::VpnBypass::Past);
  });
  EXPECT_TRUE(f.logged("vpn bypass: on"));
  EXPECT_TRUE(f.os.programs->spawned().empty());
}

TEST_F(VpnBypassSetting, OffWithNothingHeldSavesAndClearsTheStatusEvenWhileTheGameRuns) {
  f.create();
  f.state([](CoordinatorState& s) {
    s.settings.vpn_bypass = true;
    s.game_running = true;
    s.vpn_bypass_state = core::VpnBypass::Blocked;
  });
  ASSERT_TRUE(run(false));
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(s.settings.vpn_bypass);
    EXPECT_FALSE(s.vpn_bypass_state);
  });
  EXPECT_TRUE(f.logged("vpn bypass: off"));
}

TEST_F(VpnBypassSetting, FailedSaveAnswersSaveSettingsAndKeepsSettingAndStatus) {
  f.create();
  f.state([](CoordinatorState& s) {
    s.settings.vpn_bypass = true;
    s.vpn_bypass_state = core::VpnBypass::Past;
  });
  f.make_unreadable("settings.json");
  const ActionResult answer = run(false);
  ASSERT_FALSE(answer);
  const auto* failed = std::get_if<Problem::ActionFailed>(&answer.error().value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->action, core::Action::SaveSettings);
  f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(s.settings.vpn_bypass);
    EXPECT_EQ(s.vpn_bypass_state, core::VpnBypass::Past);
  });
  EXPECT_FALSE(f.logged("vpn bypass: off"));
}

}  // namespace
}  // namespace kovra::runtime
