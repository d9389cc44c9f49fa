/*
 * Checks how the addresses of a server's documents follow from the data host, the server list and
 * the settings, and when a change of them wakes the weather and admission loops. Tests create the
 * coordinator, edit its state and read the targets through showcase() and admission(), or call
 * check() to see which loops were woken. A check compares the present targets with those stored in
 * the state and does not store them itself, so a test has to do that in place of the loops before
 * a further check can be quiet.
 */
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/selection/selection.h"

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kovra::runtime {
namespace {

using test::CoordinatorFixture;

// Has a path and a closing slash, so the expected addresses show that the path is kept and no
// second slash is put in.
constexpr std::string_view kBase = "https://data.kovra.test/cdn/";

core::Server server(std::string id, std::optional<std::string> showcase_key = std::nullopt) {
  core::Server s;
  s.id = std::move(id);
  s.host = "198.51.100.7";
  s.port = 2302;
  s.showcase_key = std::move(showcase_key);
  return s;
}

class InstanceDocuments : public ::testing::Test {
 protected:
  // The base address is set before create(), and the wakes left by creation are dropped, so that
  // check() reports only what it caused.
  void create(std::optional<std::string> base = std::string(kBase)) {
    f.config.data_base_url = std::move(base);
    f.create();
    take_wakes();
  }
  template <class F>
  void change(F&& f_) {
    f.coordinator().with_state(std::forward<F>(f_));
  }
  [[nodiscard]] std::optional<ShowcaseTarget> showcase() const {
    return f.state([&](const CoordinatorState& s) { return showcase_url(f.coordinator(), s); });
  }
  [[nodiscard]] std::optional<AdmissionTarget> admission() const {
    return f.state([&](const CoordinatorState& s) { return admission_url(f.coordinator(), s); });
  }
  // Runs both checks as publishing does, and says which loops they woke.
  std::pair<bool, bool> check() {
    change([&](CoordinatorState& s) {
      check_weather_target(selection_followers(f.coordinator()), SelectionAreas::of(s));
      check_admission_target(selection_followers(f.coordinator()), SelectionAreas::of(s));
    });
    return take_wakes();
  }
  // Weather comes first and admission second, so (true, false) means that only the weather loop
  // was woken. Reading the flags clears them.
  std::pair<bool, bool> take_wakes() {
    return {f.coordinator().wake_weather.try_consume(),
            f.coordinator().wake_admission.try_consume()};
  }

  CoordinatorFixture f;
};

TEST_F(InstanceDocuments, AddressesFollowTheBaseAndTheInstanceId) {
  create();
  change([](CoordinatorState& s) { server_list_area(s).servers = {server("eu-1", "server-key")}; });

  const auto target = showcase();
  ASSERT_TRUE(target);
  // One showcase target covers both world.json and status.json and carries the key; the admission
  // target has an address of its own and no key.
  EXPECT_EQ(*target, (ShowcaseTarget{"eu-1", "server-key",
                                     "https://data.kovra.test/cdn/instances/eu-1/world.json",
                                     "https://data.kovra.test/cdn/instances/eu-1/status.json"}));
  EXPECT_EQ(admission(),
            (AdmissionTarget{"eu-1", "https://data.kovra.test/cdn/instances/eu-1/admission.json"}));
}

// The server is listed and has a key, so the missing base address alone must yield empty targets
// rather than addresses without a host.
TEST_F(InstanceDocuments, NoDataHostNoTargets) {
  create(std::nullopt);
  change([](CoordinatorState& s) { server_list_area(s).servers = {server("eu-1", "server-key")}; });
  EXPECT_FALSE(showcase());
  EXPECT_FALSE(admission());
}

TEST_F(InstanceDocuments, NoServerNoTargets) {
  create();
  // A catalog key is set, so the missing weather target comes from the empty server list and not
  // from a missing key.
  change([](CoordinatorState& s) { server_list_area(s).catalog_showcase_key = "catalog-key"; });
  EXPECT_FALSE(showcase());
  EXPECT_FALSE(admission());
}

TEST_F(InstanceDocuments, IdsThatCannotNameAFolderGiveNoTargets) {
  create();
  // The limit is 100 characters inclusive: 101 letters are refused here and 100 pass below. One
  // dot is enough to refuse eu.1, and ../x would otherwise lead out of the instances folder.
  for (const auto& id : {std::string(101, 'a'), std::string("eu.1"), std::string("../x")}) {
    change([&](CoordinatorState& s) { server_list_area(s).servers = {server(id, "server-key")}; });
    EXPECT_FALSE(showcase()) << id;
    EXPECT_FALSE(admission()) << id;
  }
  change([](CoordinatorState& s) {
    server_list_area(s).servers = {server(std::string(100, 'a'), "key")};
  });
  EXPECT_TRUE(showcase());
  EXPECT_TRUE(admission());
}

TEST_F(InstanceDocuments, TheServersOwnShowcaseKeyElseTheCatalogs) {
  create();
  change([](CoordinatorState& s) {
    server_list_area(s).servers = {server("eu-1")};
    server_list_area(s).catalog_showcase_key = "catalog-key";
  });
  EXPECT_EQ(showcase()->showcase_key, "catalog-key");

  // The catalog key is still set from the step above, so this shows that the server's own key goes
  // first.
  change([](CoordinatorState& s) { server_list_area(s).servers = {server("eu-1", "server-key")}; });
  EXPECT_EQ(showcase()->showcase_key, "server-key");

  // Without either key the weather cannot be checked; the queue needs no key.
  change([](CoordinatorState& s) {
    server_list_area(s).servers = {server("eu-1")};
    server_list_area(s).catalog_showcase_key.reset();
  });
  EXPECT_FALSE(showcase());
  EXPECT_TRUE(admission());
}

// Both targets use the effective server: eu-9 is not listed, so they name eu-1, and they move
// together to eu-2 once that is chosen.
TEST_F(InstanceDocuments, AnUnlistedChoiceGivesTheFirstEntrysTargets) {
  create();
  change([](CoordinatorState& s) {
    server_list_area(s).servers = {server("eu-1", "k"), server("eu-2", "k")};
    settings_area(s).server_id = "eu-9";
  });
  EXPECT_EQ(showcase()->instance_id, "eu-1");
  EXPECT_EQ(admission()->instance_id, "eu-1");
  change([](CoordinatorState& s) { settings_area(s).server_id = "eu-2"; });
  EXPECT_EQ(showcase()->instance_id, "eu-2");
  EXPECT_EQ(admission()->instance_id, "eu-2");
}

TEST_F(InstanceDocuments, ChecksWakeALoopOnlyWhenItsTargetChanged) {
  create();
  // Nothing to fetch and nothing worked on: nothing changed.
  EXPECT_EQ(check(), std::make_pair(false, false));

  change([](CoordinatorState& s) {
    server_list_area(s).servers = {server("eu-1", "k"), server("eu-2", "k")};
  });
  EXPECT_EQ(check(), std::make_pair(true, true));

  // The loops store what they work on; the same list and settings then wake nothing.
  change([&](CoordinatorState& s) {
    // Stored by hand as the loops would do it. Two checks in a row then show that a check leaves
    // nothing behind that would wake a loop the next time.
    instance_docs_area(s).weather_target = showcase_url(f.coordinator(), s);
    instance_docs_area(s).admission_target = admission_url(f.coordinator(), s);
  });
  EXPECT_EQ(check(), std::make_pair(false, false));
  EXPECT_EQ(check(), std::make_pair(false, false));

  // Only the showcase key changed: only the weather loop has new work.
  change([](CoordinatorState& s) { server_list_area(s).servers[0].showcase_key = "new"; });
  EXPECT_EQ(check(), std::make_pair(true, false));

  // The list is gone: the loops' old targets are out of date.
  change([](CoordinatorState& s) { server_list_area(s).servers.clear(); });
  EXPECT_EQ(check(), std::make_pair(true, true));
}

// The check in the background leaves the stored targets alone, so the difference outlasts it and
// both loops are woken by the first check after focus returns, even though the game still runs.
TEST_F(InstanceDocuments, NoWakesWhileThePlayerPlaysInTheBackground) {
  create();
  change([&](CoordinatorState& s) {
    server_list_area(s).servers = {server("eu-1", "k"), server("eu-2", "k")};
    instance_docs_area(s).weather_target = showcase_url(f.coordinator(), s);
    instance_docs_area(s).admission_target = admission_url(f.coordinator(), s);
    // Chosen after the targets were stored, so those still name eu-1, the first entry, and differ
    // from what the check works out.
    settings_area(s).server_id = "eu-2";
    game_area(s).game_running = true;
    game_area(s).window_focused = false;
  });
  EXPECT_EQ(check(), std::make_pair(false, false));
  change([](CoordinatorState& s) { game_area(s).window_focused = true; });
  EXPECT_EQ(check(), std::make_pair(true, true));
}

}  // namespace
}  // namespace kovra::runtime
