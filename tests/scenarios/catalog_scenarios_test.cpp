// The community's server list as the player meets it: fetched and checked, each server's live
// state shown, refused when it is older or expired (the stored one kept), and the host away and
// back.

#include "tests/scenarios/data_host_peer.h"
#include "tests/scenarios/game_server_peer.h"
#include "tests/scenarios/harness.h"

#include <gtest/gtest.h>
#include <thread>

namespace kovra::test::scenario {
namespace {

TEST(CatalogScenario, AcceptedAndServersListedWithLiveState) {
  Harness h;
  DataHostPeer host(h);
  GameServerPeer chernarus({.info = server_info("KOVRA Chernarus", "chernarusplus", 42)});
  GameServerPeer livonia({.info = server_info("KOVRA Livonia", "enoch", 7, 40)});
  GameServerPeer silent({.silent = true});
  host.serve_catalog({.revision = 3,
                      .servers = {{.id = "eu-1", .query_port = chernarus.query_port()},
                                  {.id = "eu-2", .query_port = livonia.query_port()},
                                  {.id = "eu-3", .query_port = silent.query_port()}}});
  h.start();
  run_steps(h, {
                   {.what = "the catalog is accepted",
                    .keys = {{"servers.0.id", R"("eu-1")"},
                             {"servers.1.id", R"("eu-2")"},
                             {"servers.2.id", R"("eu-3")"},
                             {"catalog_problem", "null"},
                             {"catalog_outdated", "false"}},
                    .log_lines = {"catalog: downloaded revision 3"}},
                   {.what = "the answering servers show their live state, the silent one none",
                    .keys = {{"servers.0.checked", "true"},
                             {"servers.0.live.name", R"("KOVRA Chernarus")"},
                             {"servers.0.live.map", R"("chernarusplus")"},
                             {"servers.0.live.players", "42"},
                             {"servers.0.live.max_players", "60"},
                             {"servers.1.checked", "true"},
                             {"servers.1.live.map", R"("enoch")"},
                             {"servers.1.live.players", "7"},
                             {"servers.1.live.max_players", "40"},
                             {"servers.2.checked", "true"},
                             {"servers.2.live", "null"}}},
               });
  EXPECT_GT(silent.requests(), 0u) << "the silent server was asked";
}

// Serves the catalog and waits until the host has been asked for it twice more: the launcher has
// then fetched and judged it at least once.
void serve_and_let_judge(DataHostPeer& host, const CatalogDocument& catalog) {
  host.serve_catalog(catalog);
  const std::size_t before = host.requests_for(kCatalogPath);
  ASSERT_TRUE(
      Harness::poll([&] { return host.requests_for(kCatalogPath) >= before + 2; }, kUnderLoad))
      << "the catalog loop stopped asking";
}

TEST(CatalogScenario, RolledBackOrExpiredCatalogIsRefusedAndTheStoredOneKept) {
  Harness h;
  DataHostPeer host(h);
  const CatalogDocument good{.revision = 5, .servers = {{.id = "eu-1"}, {.id = "eu-2"}}};
  host.serve_catalog(good);
  h.start();
  run_steps(h, {{.what = "revision 5 accepted",
                 .keys = {{"servers.1.id", R"("eu-2")"}, {"catalog_outdated", "false"}},
                 .log_lines = {"catalog: downloaded revision 5"},
                 .files = {"catalog.json", "state/revisions.json"}}});
  const auto stored = h.read("catalog.json");
  const auto stored_sig = h.read("catalog.json.sig");

  // An older revision, properly signed: the host rolled back. Not newer, so nothing changes.
  serve_and_let_judge(host, {.revision = 4, .servers = {{.id = "old-1"}}});
  EXPECT_EQ(h.read("catalog.json"), stored);
  EXPECT_EQ(h.key("servers.0.id"), R"("eu-1")");
  EXPECT_EQ(h.key("catalog_outdated"), "false");
  EXPECT_EQ(h.log_lines_starting("catalog: downloaded").size(), 1u);

  // A newer revision that has expired: refused, and said so.
  const CatalogDocument expired{
      .revision = 6, .expires_at = unix_now() - 60, .servers = {{.id = "late-1"}}};
  host.serve_catalog(expired);
  run_steps(h, {{.what = "the expired catalog is refused",
                 .keys = {{"catalog_outdated", "true"}, {"servers.0.id", R"("eu-1")"}}}});
  // The first refusal is logged; a fetch that fell between the host's two files is refused for
  // its signature, and the expiry then follows without a line of its own.
  ASSERT_TRUE(Harness::poll(
      [&] { return !h.log_lines_starting("catalog: not fetched from the CDN: catalog: ").empty(); },
      20s));
  const auto refused = h.log_lines_starting("catalog: not fetched from the CDN: catalog: ");
  EXPECT_TRUE(refused.front().ends_with("Expired") ||
              refused.front().ends_with("SignatureMismatch"))
      << refused.front();
  EXPECT_EQ(h.read("catalog.json"), stored);
  EXPECT_EQ(h.read("catalog.json.sig"), stored_sig);

  // The next start still reads revision 5.
  h.restart();
  EXPECT_EQ(h.key("servers.1.id"), R"("eu-2")");
  EXPECT_EQ(h.key("config_error"), "null");

  // The rollback guard keeps revision 4 out even without a stored catalog to compare with.
  h.stop();
  std::filesystem::remove(h.data_dir() / "catalog.json");
  std::filesystem::remove(h.data_dir() / "catalog.json.sig");
  host.serve_catalog({.revision = 4, .servers = {{.id = "old-1"}}});
  h.start();
  serve_and_let_judge(host, {.revision = 4, .servers = {{.id = "old-1"}}});
  EXPECT_FALSE(h.exists("catalog.json"));
  EXPECT_EQ(h.key("config_error"), R"({"code":"NO_SERVERS"})");
  EXPECT_EQ(h.key("servers"), "[]");
}

TEST(CatalogScenario, DataHostDownThenBack) {
  Harness h;
  DataHostPeer host(h);
  host.serve_catalog({.revision = 2, .servers = {{.id = "eu-1"}}});
  h.start();
  run_steps(h, {
                   {.what = "the catalog is fetched",
                    .keys = {{"catalog_outdated", "false"}, {"servers.0.id", R"("eu-1")"}},
                    .log_lines = {"catalog: downloaded revision 2"}},
                   {.what = "the host goes down: the list stays, marked as not confirmed",
                    .act = [&](Harness&) { host.set_down(true); },
                    .keys = {{"catalog_outdated", "true"}, {"servers.0.id", R"("eu-1")"}},
                    .log_lines = {"catalog: not fetched from the CDN: HTTP 503"}},
                   {.what = "the host is back",
                    .act = [&](Harness&) { host.set_down(false); },
                    .keys = {{"catalog_outdated", "false"}, {"servers.0.id", R"("eu-1")"}},
                    .log_lines = {"catalog: up to date with the CDN"}},
               });
}

}  // namespace
}  // namespace kovra::test::scenario
