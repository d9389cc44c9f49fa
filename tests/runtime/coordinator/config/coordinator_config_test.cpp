/*
 * Checks how the texts compiled into the launcher become a CoordinatorConfig. values() returns a
 * full set of acceptable texts; a test passes it, whole or with one text changed, to
 * build_coordinator_config together with a factory for the updater, then looks at the resulting
 * fields. The remaining tests pin the default durations, compare one of them with the page's facts
 * file, and read the configuration compiled into this build. They share no state and start no
 * coordinator, so their order does not matter.
 */
#include "runtime/coordinator/config/coordinator_config.h"

#include "runtime/coordinator/config/compiled_config.h"

#include "build_version.h"
#include "core/json/json.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

// Nearly every text ends in a newline and the catalog address also begins with a space, so a field
// that is not trimmed shows up in the comparisons. Each call returns a new object, which a test
// may change freely.
CompiledValues values() {
  return CompiledValues{
      .version = "0.1.5",
      .builtin_servers = "[]\n",
      .document_keys = {"key-one", "key-two"},
      .catalog_url = " https://data.test/launcher/kovra/catalog.json\n",
      .data_base_url = "https://data.test/\n",
      .site_url = "https://site.test/\n",
      .relay_address = "203.0.113.80\n",
      .update_manifest_url = "https://data.test/launcher/kovra/latest.json\n",
      .update_public_key = "pk\n",
  };
}

// Gives the factory something non-null to return. The tests look only at whether the configuration
// holds an updater and call neither coroutine, so the answers given here do not affect them.
struct StubUpdater final : LauncherUpdater {
  asio::awaitable<std::expected<std::optional<std::string>, std::string>> check() override {
    co_return std::nullopt;
  }
  asio::awaitable<std::expected<std::unique_ptr<PreparedInstall>, std::string>> install(
      std::string) override {
    co_return std::unexpected(std::string("no update found"));
  }
};

TEST(CoordinatorConfig, CompiledTextsAreTrimmedAndChecked) {
  std::string manifest;
  std::string key;
  // The factory receives views; assigning them to strings copies the text, so the comparisons
  // below do not depend on how long the views stay valid.
  const auto c = build_coordinator_config(values(), [&](std::string_view m, std::string_view k) {
    manifest = m;
    key = k;
    return std::make_shared<StubUpdater>();
  });
  EXPECT_EQ(c.version, "0.1.5");
  // The server list keeps its newline, unlike the addresses: it is a JSON document, where white
  // space at the end changes nothing.
  EXPECT_EQ(c.builtin_servers, "[]\n");
  EXPECT_EQ(c.document_keys, (std::vector<std::string>{"key-one", "key-two"}));
  EXPECT_EQ(c.catalog_url, "https://data.test/launcher/kovra/catalog.json");
  EXPECT_EQ(c.data_base_url, "https://data.test/");
  EXPECT_EQ(c.site_url, "https://site.test/");
  EXPECT_EQ(c.relay_address, "203.0.113.80");
  EXPECT_EQ(manifest, "https://data.test/launcher/kovra/latest.json");
  EXPECT_EQ(key, "pk");
  EXPECT_NE(c.updater, nullptr);
  EXPECT_EQ(c.min_catalog_revision, 0u);
}

TEST(CoordinatorConfig, DataBaseAddressRule) {
  struct Row {
    std::string_view text;
    std::optional<std::string> kept;
  };
  const std::vector<Row> rows = {
      {"https://data.test/\n", "https://data.test/"},
      {"https://", "https://"},
      {"  https://x/  ", "https://x/"},
      {"https://data.test", std::nullopt},
      {"http://data.test/", std::nullopt},
      {"", std::nullopt},
      {"https:/", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_data_base_url(row.text), row.kept);
  }
}

// A text that is blank or fails its check does not make the build of the configuration fail: only
// the field that depends on it is missing, and users of the configuration must test for that.
TEST(CoordinatorConfig, BlankOrRefusedTextsLeaveTheirFieldAbsent) {
  struct Row {
    std::string name;
    std::function<void(CompiledValues&)> change;
    std::function<bool(const CoordinatorConfig&)> absent;
  };
  // Each row spoils one text. The updater needs both its manifest address and its key, so blanking
  // either one leaves it absent even though the factory would have returned a stub.
  const std::vector<Row> rows = {
      {"blank catalog", [](auto& v) { v.catalog_url = " \n"; },
       [](const auto& c) { return !c.catalog_url; }},
      {"blank relay", [](auto& v) { v.relay_address = "\n"; },
       [](const auto& c) { return !c.relay_address; }},
      {"relay not IPv4", [](auto& v) { v.relay_address = "2001:db8::1\n"; },
       [](const auto& c) { return !c.relay_address; }},
      {"site over http", [](auto& v) { v.site_url = "http://site.test/\n"; },
       [](const auto& c) { return !c.site_url; }},
      {"site with white space", [](auto& v) { v.site_url = "https://si te.test/"; },
       [](const auto& c) { return !c.site_url; }},
      {"blank manifest", [](auto& v) { v.update_manifest_url = "\n"; },
       [](const auto& c) { return !c.updater; }},
      {"blank update key", [](auto& v) { v.update_public_key = " "; },
       [](const auto& c) { return !c.updater; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new set for each row keeps one row's damage from reaching the next.
    auto v = values();
    row.change(v);
    const auto c = build_coordinator_config(
        v, [](std::string_view, std::string_view) { return std::make_shared<StubUpdater>(); });
    EXPECT_TRUE(row.absent(c));
  }
  // An updater that cannot be built leaves the field absent too.
  const auto c = build_coordinator_config(
      values(), [](std::string_view, std::string_view) { return nullptr; });
  EXPECT_FALSE(c.updater);
}

TEST(CoordinatorConfig, DurationsOfThisBuild) {
  const auto c = default_durations();
  // The two lists are matched by position alone, so a duration that is added or moved must take
  // the same place in both.
  const std::vector<Duration> got = {c.readiness_period,
                                     c.readiness_period_unfocused,
                                     c.live_servers_period,
                                     c.steam_watch_period,
                                     c.launch_watch_interval,
                                     c.launch_settle_time,
                                     c.workshop_details_ttl,
                                     c.workshop_details_ttl_unready,
                                     c.workshop_details_retry,
                                     c.steam_close_wait,
                                     c.steam_restart_wait,
                                     c.steam_restart_hold,
                                     c.catalog_period,
                                     c.catalog_retry,
                                     c.passport_grace,
                                     c.passport_retry,
                                     c.update_check_period,
                                     c.update_check_retry,
                                     c.news_period,
                                     c.news_refresh_min_interval,
                                     c.weather_period,
                                     c.admission_period,
                                     c.admission_period_closed,
                                     c.mods_watch_period,
                                     c.mods_request_stall_limit,
                                     c.mods_request_backoff,
                                     c.signin_browser_wait,
                                     c.site_refresh_period,
                                     c.site_refresh_retry,
                                     c.played_min_interval,
                                     c.played_period};
  const std::vector<Duration> want = {3s,     10s,   20s,   30s,    45s,   60s,  300s, 60s,
                                      30s,    30s,   15s,   600s,   3600s, 300s, 60s,  30s,
                                      21600s, 1800s, 1800s, 15s,    60s,   30s,  10s,  1s,
                                      900s,   60s,   600s,  21600s, 300s,  60s,  300s};
  EXPECT_EQ(got, want);
  // This limit is the boundary seen in the journal age test of creation_test.cpp: a launch 239 s
  // old is still watched, one 240 s old is not.
  EXPECT_EQ(launch_journal_age_limit(c), 240s);
}

// The page tells a player whose sign-in expired how long it waited (screen/src/store/
// launcher_facts.json): a wait changed here alone fails.
TEST(CoordinatorConfig, ThePageTellsTheSignInWaitThisConfigurationHolds) {
  const auto facts = core::json::parse(test::whole_file(KOVRA_PAGE_FACTS_FILE));
  ASSERT_TRUE(facts.has_value()) << KOVRA_PAGE_FACTS_FILE << " holds no JSON";
  const auto* wait = facts->find("sign_in_wait_seconds");
  ASSERT_NE(wait, nullptr);
  // A value stored as another JSON type, such as a string, gives null here and stops the test
  // before the dereference. With the present wait of 600 s the page's file has to hold the number
  // 600.
  const auto* seconds = wait->get_if<std::uint64_t>();
  ASSERT_NE(seconds, nullptr);
  EXPECT_EQ(std::chrono::seconds(*seconds), default_durations().signin_browser_wait);
}

// Works on the texts of the build itself, not on values(). The server list and the relay address
// are compared with literals, so they must change together with the texts this build is given.
TEST(CoordinatorConfig, CompiledConfigurationUsesThePlatformRelay) {
  const auto c = compiled_coordinator_config();
  EXPECT_EQ(c.version, kBuildVersion);
  EXPECT_EQ(c.builtin_servers, "[]\n");
  EXPECT_EQ(c.relay_address, "203.0.113.80");
  // The deployment's addresses arrive trimmed and in their accepted form.
  ASSERT_TRUE(c.data_base_url);
  // Only the form of the address is checked, so the host may differ between deployments. The
  // assertion before it matters, since the optional is dereferenced here.
  EXPECT_TRUE(c.data_base_url->starts_with("https://") && c.data_base_url->ends_with("/"));
  ASSERT_TRUE(c.catalog_url);
  EXPECT_TRUE(c.catalog_url->ends_with("launcher/kovra/catalog.json"));
  ASSERT_TRUE(c.site_url);
  // No updater can be built without the window program's factory.
  EXPECT_FALSE(c.updater);
}

}  // namespace
}  // namespace kovra::runtime
