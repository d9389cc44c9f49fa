#include "runtime/steam/steam_watch.h"

#include "platform/os/os_services.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/runtime/community/community_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::runtime {
namespace {

constexpr std::string_view kAnn = "76561197960287930";  // account 22202
constexpr std::string_view kUsers =
    R"("users" { "76561197960287930" { "PersonaName" "Ann" "MostRecent" "1" } })";

// While the game runs in the background the round reads nothing and starts no site job, so a due
// confirmation and a due staff refresh both stay due.
TEST(SteamWatchRound, GameInTheBackgroundSkipsReadsAndJobs) {
  test::CommunityFixture f;
  f.create_with_site();
  f.state([](CoordinatorState& s) {
    s.game.game_running = true;
    s.game.window_focused = false;
  });
  const core::SteamAccount kept{"76561197960287930", "kept", std::nullopt, false};
  f.state([&](CoordinatorState& s) { s.steam.steam_watch = kept; });
  auto task = f.start_void(steam_watch_once(f.shared()));
  f.rt.drain();
  ASSERT_TRUE(task->done());
  EXPECT_EQ(f.rt.pool.run_all(), 0u);
  f.rt.drain();
  EXPECT_TRUE(f.data_host().requests().empty());
  EXPECT_EQ(f.state([](const CoordinatorState& s) { return s.steam.steam_watch; }), kept);
  EXPECT_TRUE(
      f.state([](const CoordinatorState& s) { return s.community.sign_in_key.confirm_due; }));
}

struct SteamWatchRig {
  test::CommunityFixture f;

  // A Steam folder at the default place, with `users` as its login users file when given.
  void steam(std::optional<std::string_view> users = kUsers) {
    f.os.places->steam_default = f.data_dir() / "steam";
    f.write("steam/steam.exe", "");
    if (users) {
      f.write("steam/config/loginusers.vdf", *users);
    }
  }
  void round() {
    auto task = f.start_void(steam_watch_once(f.shared()));
    f.finish(task);
    ASSERT_TRUE(task->done());
  }
  std::optional<core::SteamAccount> account() {
    return f.state([](const CoordinatorState& s) { return s.steam.steam_watch; });
  }
  std::uint64_t seq() {
    return f.state([](const CoordinatorState& s) { return s.seq; });
  }
};

struct SteamWatchTest : ::testing::Test, SteamWatchRig {};

// Signed in, so that the snapshot shows the local account.
TEST_F(SteamWatchTest, ReadsTheAccountAndPublishesOnlyOnChange) {
  f.data_host().set_default_reply(test::FakeReply{}.with_status(500));
  f.create_with_site();
  steam();
  const auto before = seq();
  round();
  ASSERT_TRUE(account());
  EXPECT_EQ(account()->id, kAnn);
  EXPECT_EQ(account()->name, "Ann");
  EXPECT_FALSE(account()->verified);
  EXPECT_EQ(f.last_snapshot().body.steam_account, account());
  f.settle(2);  // the site jobs fail without showing anything
  const auto after_first = seq();
  EXPECT_EQ(after_first, before + 1);
  round();
  EXPECT_EQ(seq(), after_first);
}

TEST_F(SteamWatchTest, DamagedLoginFileKeepsTheAccountSilently) {
  f.create_with_site(std::nullopt);
  const auto mark = f.log_lines().size();
  steam();
  round();
  const auto before = account();
  ASSERT_TRUE(before);
  f.write("steam/config/loginusers.vdf", R"("users" {)");
  round();
  EXPECT_EQ(account(), before);
  EXPECT_EQ(f.log_lines().size(), mark);
}

// Steam absent, or its users file missing, or the active user not in it: no account.
TEST_F(SteamWatchTest, NoSteamNoFileOrAnUnknownActiveUserIsAbsent) {
  struct Row {
    std::string name;
    bool steam;
    std::optional<std::string_view> users;
    std::optional<std::string> active;
  };
  const std::vector<Row> rows = {
      {"no Steam", false, kUsers, std::nullopt},
      {"no users file", true, std::nullopt, std::nullopt},
      {"active user not listed", true, kUsers, std::string("\x39\x30\x00\x00", 4)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SteamWatchRig t;
    t.f.create_with_site(std::nullopt);
    if (row.steam) {
      t.steam(row.users);
    } else {
      t.f.os.places->steam_default = t.f.dir / "nowhere";
    }
    if (row.active) {
      t.f.os.registry->set(platform::RegistryRoot::CurrentUser,
                           "Software\\Valve\\Steam\\ActiveProcess", "ActiveUser",
                           {platform::kRegDword, *row.active});
    }
    t.f.state([](CoordinatorState& s) {
      s.steam.steam_watch = core::SteamAccount{"76561197960265729", "old", std::nullopt, false};
    });
    t.round();
    EXPECT_FALSE(t.account());
  }
}

// A round while the game runs with the window in front, and a round without Steam, both start the
// confirmation and the staff refresh.
TEST_F(SteamWatchTest, SiteJobsStartWhateverSteamSays) {
  for (const bool with_steam : {true, false}) {
    SCOPED_TRACE(with_steam);
    SteamWatchRig t;
    t.f.data_host().set_default_reply(test::FakeReply{}.with_status(500));
    t.f.create_with_site();
    if (with_steam) {
      t.steam();
      t.f.state([](CoordinatorState& s) { s.game.game_running = true; });
    } else {
      t.f.os.places->steam_default = t.f.dir / "nowhere";
    }
    t.round();
    t.f.settle(2);
    EXPECT_EQ(t.f.requests_to("/site/auth/me"), 1u);
    EXPECT_EQ(t.f.requests_to("/site/api/staff"), 1u);
    EXPECT_EQ(t.account().has_value(), with_steam);
  }
}

}  // namespace
}  // namespace kovra::runtime
