// A server's passport as the player meets it: the catalog points at it, the launcher fetches and
// accepts it, and when the community publishes a newer revision while the server is ready, the
// launcher takes it up on its own and the server stays ready.

#include "tests/scenarios/data_host_peer.h"
#include "tests/scenarios/game_server_peer.h"
#include "tests/scenarios/harness.h"
#include "tests/scenarios/scenario_steps.h"
#include "tests/scenarios/steam_peer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kovra::test::scenario {
namespace {

const WorkshopMod kModA{.id = 1559212036, .name = "Mod A"};
constexpr std::string_view kPassportFolder = "/passports/eu-1/";

struct PassportDocument {
  std::string server = "eu-1";
  std::string build{kGameVersion};
  std::uint64_t revision = 1;
  std::string mod_manifest = kModA.manifest;
};

std::string passport_path(std::uint64_t revision, std::string_view ending) {
  return fmt::format("{}passport-{}{}", kPassportFolder, revision, ending);
}

std::string pointer_path() {
  return fmt::format("{}pointer.json", kPassportFolder);
}

std::string passport_text(const PassportDocument& passport) {
  return fmt::format(
      R"({{"schema":1,"server":"{}","build":"{}","revision":{},"mods":[{{"id":"{}","manifest":"{}"}}]}})",
      passport.server, passport.build, passport.revision, kModA.id, passport.mod_manifest);
}

// Publishes a passport as the community does: the signed document first, then the pointer naming
// it, so that no fetch finds a pointer to a file not yet there.
void publish_passport(DataHostPeer& host, const PassportDocument& passport) {
  const std::string body = passport_text(passport);
  host.serve(passport_path(passport.revision, ".sig"), host.sign(body));
  host.serve(passport_path(passport.revision, ".json"), body);
  host.serve(pointer_path(), fmt::format(R"({{"schema":1,"revision":{}}})", passport.revision));
}

TEST(PassportScenario, NewerRevisionWhileReadyIsTakenUpAndTheServerStaysReady) {
  Harness h;
  DataHostPeer host(h);
  SteamPeer steam(h);
  GameServerPeer server({.info = server_info("KOVRA Chernarus", "chernarusplus", 12),
                         .mods = {{.id = kModA.id, .name = kModA.name}}});
  steam.publish({kModA});
  steam.install({kModA});
  steam.start();
  publish_passport(host, {.revision = 1});
  host.serve_catalog({.revision = 1,
                      .servers = {{.id = "eu-1",
                                   .query_port = server.query_port(),
                                   .extra = fmt::format(R"(,"passport_url":"{}")",
                                                        host.https().url(pointer_path()))}}});
  h.start();

  const PassportDocument newer{.build = "1.26.159107", .revision = 2};
  run_steps(
      h, {
             step("the catalog is accepted, its server listed with a passport", {},
                  {{"servers.0.id", R"("eu-1")"}, {"servers.0.has_passport", "true"}},
                  {"catalog: downloaded revision 1"}),
             step("the server is chosen; its passport is fetched and accepted: ready",
                  [](Harness& hh) { expect_null_answer(hh, "select_server", R"({"id":"eu-1"})"); },
                  {{"settings.server_id", R"("eu-1")"},
                   {"readiness.server_id", R"("eu-1")"},
                   {"readiness.passport.kind", R"("ACCEPTED")"},
                   {"readiness.passport.revision", "1"},
                   {"readiness.passport.build", R"("1.26.159040")"},
                   {"readiness.passport.outdated", "false"},
                   {"readiness.state", R"("READY")"},
                   {"readiness.mods.0.id", R"("1559212036")"},
                   {"readiness.mods.0.state", R"("READY")"},
                   {"readiness.mods.0.server", R"("5550001")"}},
                  {"passport eu-1: accepted revision 1"},
                  {"state/passports/eu-1.json", "state/revisions.json"}),
             step("the community publishes revision 2: taken up, and still ready",
                  [&](Harness&) { publish_passport(host, newer); },
                  {{"readiness.passport.revision", "2"},
                   {"readiness.passport.build", R"("1.26.159107")"},
                   {"readiness.passport.outdated", "false"},
                   {"readiness.state", R"("READY")"},
                   {"readiness.mods.0.state", R"("READY")"}},
                  {"passport eu-1: accepted revision 2"}),
         });

  // Kept for the next start: the new document and its revision, against which older ones are
  // refused.
  const auto stored = h.read("state/passports/eu-1.json");
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, passport_text(newer));
  const auto revisions = h.read("state/revisions.json");
  ASSERT_TRUE(revisions);
  EXPECT_NE(revisions->find(R"("eu-1": 2)"), std::string::npos) << *revisions;
  EXPECT_EQ(h.log_lines_starting("passport eu-1: accepted revision 2").size(), 1u);
  // The readiness line is logged on each change: one READY line means the switch never left it.
  EXPECT_EQ(h.log_lines_starting("readiness eu-1: Ready").size(), 1u);
  const auto readiness_lines = h.log_lines_starting("readiness eu-1: ");
  ASSERT_FALSE(readiness_lines.empty());
  EXPECT_EQ(readiness_lines.back(), "readiness eu-1: Ready, notice Ready");
  EXPECT_GE(host.requests_for(passport_path(2, ".json")), 1u);
}

}  // namespace
}  // namespace kovra::test::scenario
