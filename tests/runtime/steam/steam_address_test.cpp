#include "runtime/steam/steam_address.h"

#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "tests/runtime/steam/steam_tasks_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::SteamTasksFixture;

// The last refused text is 2^64, one more than an unsigned 64-bit id can hold, so being all digits
// is not enough. A leading sign and an empty text are refused too.
TEST(SteamAddress, OnlyCheckedFormsAreMade) {
  EXPECT_EQ(SteamAddress::workshop_page("1559212036")->text(),
            "steam://url/CommunityFilePage/1559212036");
  EXPECT_EQ(SteamAddress::validate_game().text(), "steam://validate/221100");
  EXPECT_EQ(SteamAddress::downloads().text(), "steam://open/downloads");
  // Anything but a Workshop id could carry a second address or an argument of its own.
  for (const char* refused : {"", "12a", "1 -shutdown", "1\" steam://open/console", "-1", "+5",
                              "1/../../run", "18446744073709551616"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(SteamAddress::workshop_page(refused));
  }
}

TEST(OpenSteamUrl, StartsSteamWithTheAddressAsItsOnlyArgumentAndLeavesNoTrace) {
  SteamTasksFixture t;
  t.create();
  // Counted after create(), so that snapshots from the set-up don't hide one published by the
  // opening.
  const auto published = t.f.snapshots().size();
  auto opened = t.f.rt.start(
      open_steam_url(t.f.shared(), *SteamAddress::workshop_page("42"), core::Action::OpenWorkshop));
  t.settle();
  ASSERT_TRUE(opened->done());
  EXPECT_TRUE(opened->value->has_value());
  const auto spawned = t.f.os.programs->spawned();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].program, t.steam_dir() / "steam.exe");
  // The whole list is compared, so an address split in two or an extra argument would fail here.
  EXPECT_EQ(spawned[0].args, std::vector<std::string>{"steam://url/CommunityFilePage/42"});
  EXPECT_TRUE(t.lines().empty());
  EXPECT_EQ(t.f.snapshots().size(), published);
}

// One caller of open_steam_url. The name is written out so that the log text is checked against a
// literal, not against the code's own naming.
struct OpenRow {
  core::Action action;
  const char* log_name;
  SteamAddress address;
};

// Four failures for each row, each with its own fixture, so that a log line or spawned command of
// one case can't satisfy the next.
TEST(OpenSteamUrl, FailuresAreTheCallersActions) {
  const std::vector<OpenRow> rows = {
      {core::Action::OpenWorkshop, "OpenWorkshop", *SteamAddress::workshop_page("7")},
      {core::Action::ValidateGame, "ValidateGame", SteamAddress::validate_game()},
      {core::Action::OpenDownloads, "OpenDownloads", SteamAddress::downloads()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.log_name);
    const std::string name(row.log_name);
    {
      SteamTasksFixture t;
      t.create();
      t.f.state([](CoordinatorState& s) { steam_area(s).mod_removal_active = true; });
      auto opened = t.f.rt.start(open_steam_url(t.f.shared(), row.address, row.action));
      t.settle();
      EXPECT_EQ(*opened->value, std::unexpected(core::action_failed_from_str(
                                    row.action, "Steam is closed while a mod is removed")));
      EXPECT_TRUE(t.f.os.programs->spawned().empty());
      EXPECT_TRUE(t.f.logged(name + " failed: Steam is closed while a mod is removed"));
    }
    {
      SteamTasksFixture t;
      // The one failure here that names no action and logs nothing: a missing steam.exe gives the
      // plain SteamNotFound.
      std::filesystem::remove(t.steam_dir() / "steam.exe");
      t.create();
      auto opened = t.f.rt.start(open_steam_url(t.f.shared(), row.address, row.action));
      t.settle();
      EXPECT_EQ(*opened->value, std::unexpected(core::Problem{core::Problem::SteamNotFound{}}));
      EXPECT_TRUE(t.lines().empty());
    }
    {
      SteamTasksFixture t;
      t.create();
      // steam.exe is still in place, so the look-up succeeds and the error comes from the start;
      // its text becomes the detail.
      t.f.os.programs->on_spawn =
          [](const test::Command&) -> std::expected<void, test::PlatformError> {
        return std::unexpected(test::PlatformError::other("file not found"));
      };
      auto opened = t.f.rt.start(open_steam_url(t.f.shared(), row.address, row.action));
      t.settle();
      EXPECT_EQ(*opened->value,
                std::unexpected(core::action_failed_from_str(row.action, "file not found")));
      EXPECT_TRUE(t.f.logged(name + " failed: file not found"));
    }
    {
      SteamTasksFixture t;
      t.create();
      auto opened = t.f.rt.start(open_steam_url(t.f.shared(), row.address, row.action));
      t.f.rt.drain();
      // Runs just this one job. settle() would also run the start, which has to stay in the pool
      // for the time-out below.
      ASSERT_TRUE(t.f.rt.pool.run_next());  // the look-up
      t.f.rt.drain();
      t.f.rt.advance(20s);  // the start never returns
      ASSERT_TRUE(opened->done());
      EXPECT_EQ(*opened->value,
                std::unexpected(core::action_failed_from_str(row.action, "timed out")));
      EXPECT_TRUE(t.f.logged(name + " failed: timed out"));
    }
  }
}

TEST(OpenSteamUrl, TwoActionsRunOneAfterTheOther) {
  SteamTasksFixture t;
  t.create();
  // Both are started before anything is drained, so the second has to wait for the first by
  // itself.
  auto first = t.f.rt.start(
      open_steam_url(t.f.shared(), SteamAddress::downloads(), core::Action::OpenDownloads));
  auto second = t.f.rt.start(
      open_steam_url(t.f.shared(), SteamAddress::validate_game(), core::Action::ValidateGame));
  t.f.rt.drain();
  EXPECT_EQ(t.f.rt.pool.pending(), 1u) << "only the first looks for Steam";
  ASSERT_TRUE(t.f.rt.pool.run_next());
  t.f.rt.drain();
  EXPECT_EQ(t.f.rt.pool.pending(), 1u) << "the first's start; the second still waits";
  ASSERT_TRUE(t.f.rt.pool.run_next());
  t.f.rt.drain();
  // Two jobs have run, the first action's look-up and start, so the first is done while the second
  // has started nothing yet.
  EXPECT_TRUE(first->done());
  EXPECT_FALSE(second->done());
  t.settle();
  ASSERT_TRUE(second->done());
  const auto spawned = t.f.os.programs->spawned();
  ASSERT_EQ(spawned.size(), 2u);
  EXPECT_EQ(spawned[0].args, std::vector<std::string>{"steam://open/downloads"});
  EXPECT_EQ(spawned[1].args, std::vector<std::string>{"steam://validate/221100"});
}

}  // namespace
}  // namespace kovra::runtime
