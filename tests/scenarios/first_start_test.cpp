// The launcher's first start on a computer where it has never run: no data directory, no Steam,
// the community's data host answering.

#include "tests/scenarios/data_host_peer.h"
#include "tests/scenarios/harness.h"

#include <gtest/gtest.h>

namespace kovra::test::scenario {
namespace {

TEST(FirstStart, EmptyDataDirectoryFillsFromTheDataHost) {
  Harness h;
  DataHostPeer host(h);
  const CatalogDocument catalog{.revision = 7, .servers = {{.id = "eu-1"}, {.id = "eu-2"}}};
  host.serve_catalog(catalog);
  ASSERT_FALSE(std::filesystem::exists(h.data_dir()));

  // The host is not reachable yet: the first snapshots show the defaults and why nothing can be
  // played.
  host.set_down(true);
  h.start();
  run_steps(h, {
                   {.what = "nothing stored, nothing fetched yet",
                    .keys = {{"config_error", R"({"code":"NO_SERVERS"})"},
                             {"servers", "[]"},
                             {"catalog_outdated", "true"},
                             {"readiness.state", R"("CONFIG_ERROR")"},
                             {"settings",
                              R"({"auto_download_mods":true,"auto_update":false,"language":null,)"
                              R"("mods_consent":false,"profile_name":null,"ru_relay":false,)"
                              R"("server_id":null,"steam_restart_auto":false,"vpn_bypass":false})"},
                             {"launcher.version", R"("0.1.5")"}},
                    .log_lines = {"server list problem: NoServers"},
                    .files = {"logs/launcher.log"}},
               });
  EXPECT_FALSE(h.exists("catalog.json"));
  EXPECT_FALSE(h.exists("settings.json"));

  host.set_down(false);
  run_steps(h, {
                   {.what = "the catalog is fetched, checked and stored",
                    .keys = {{"config_error", "null"},
                             {"catalog_outdated", "false"},
                             {"catalog_problem", "null"},
                             {"servers.0.id", R"("eu-1")"},
                             {"servers.1.id", R"("eu-2")"},
                             {"servers.1.address", R"("127.0.0.1:2302")"}},
                    .log_lines = {"catalog: downloaded revision 7", "servers: eu-1, eu-2"},
                    .files = {"catalog.json", "catalog.json.sig", "state/revisions.json"}},
                   {.what = "readiness names what is missing first: Steam",
                    .keys = {{"readiness.state", R"("STEAM_NOT_FOUND")"},
                             {"readiness.notice", R"({"code":"STEAM_NOT_FOUND"})"}}},
               });
  EXPECT_EQ(h.read("catalog.json"), host.catalog_text(catalog));
  EXPECT_FALSE(h.exists("settings.json")) << "nothing the user chose is there to save";

  // The next start reads what the first one stored, with the data host gone quiet.
  host.set_down(true);
  h.restart();
  const auto again = h.snapshot();
  EXPECT_EQ(json_text(at_path(again, "config_error")), "null");
  EXPECT_EQ(json_text(at_path(again, "servers.1.id")), R"("eu-2")");
}

}  // namespace
}  // namespace kovra::test::scenario
