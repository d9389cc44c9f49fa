// The player and the community site: a sign-in through the system's browser, the account the site
// confirms, the time played and the staff rights it gives, a restart that keeps the sign-in, and
// the sign-out that ends the key on the site.

#include "core/community/signin_page.h"
#include "core/json/json.h"
#include "tests/scenarios/harness.h"
#include "tests/scenarios/scenario_steps.h"
#include "tests/scenarios/site_peer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test::scenario {
namespace {

// The sign-in as the snapshot shows it, members in the parsed value's order: signed in or out
// after `attempt` attempts of this run, the last of which ended.
std::string sign_in_shown(bool signed_in, int attempt) {
  return fmt::format(R"({{"attempt":{},"available":true,"phase":{},"problem":null,"state":"{}"}})",
                     attempt, attempt == 0 ? "null" : R"("ENDED")",
                     signed_in ? "SIGNED_IN" : "SIGNED_OUT");
}
std::string signed_out(int attempt) {
  return sign_in_shown(false, attempt);
}
std::string signed_in(int attempt) {
  return sign_in_shown(true, attempt);
}
constexpr std::string_view kConfirmedAccount =
    R"({"avatar":null,"id":"76561197960287930","name":"Rook","verified":true})";
// 2 h 1 min on eu-1, last seen 2026-01-01T10:00:00Z.
constexpr std::string_view kPlayed = R"({"last_seen":1767261600,"seconds":7260})";
constexpr std::string_view kStaff =
    R"({"actions":["kick","ban"],"categories":["moderator"],"superadmin":false})";

// A launcher of this build with a community site, and the player's browser.
struct SiteScenario {
  Harness h;
  SitePeer site{h.ca()};
  BrowserStandIn browser{h.ca(), h.dir / "browser"};

  SiteScenario() {
    h.config.builtin_servers = std::string(kTwoQuietServers);
    h.config.site_url = site.base_url();
    h.http_connect_to.push_back(site.connect_to());
    browser.route(site.host_name(), site.host().port());
    site.set_played("eu-1", 7260, "2026-01-01T10:00:00Z");
    site.set_staff("eu-1", {"moderator"}, {"kick", "ban"});
  }

  // Nothing the launcher logged holds a secret of the sign-in: no key, no start address.
  void expect_no_secret_logged() {
    Texts secrets = site.rules().issued_keys();
    secrets.emplace_back("code_challenge");
    for (const auto& line : h.log_lines()) {
      for (const auto& secret : secrets) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
      }
    }
  }
};

TEST(SiteScenario, SignInThroughTheBrowserRestartAndSignOut) {
  SiteScenario s;
  auto& h = s.h;
  h.start();
  run_steps(h, {step("signed out at first; nothing is asked of the site", {},
                     {{"sign_in", signed_out(0)},
                      {"steam_account", "null"},
                      {"played", "null"},
                      {"staff", "null"}},
                     {}, {}, {"signin.key"}),
                step("the player signs in: the browser goes to the site and back to the launcher",
                     [](Harness& l) { expect_null_answer(l, "sign_in", R"({"language":"en"})"); },
                     {{"sign_in", signed_in(1)}},
                     {"steam sign-in: browser opened", "steam sign-in: signed in"}, {"signin.key"}),
                step("the site confirms the account; time played and staff rights are shown", {},
                     {{"sign_in", signed_in(1)},
                      {"steam_account", std::string(kConfirmedAccount)},
                      {"played", std::string(kPlayed)},
                      {"staff", std::string(kStaff)}},
                     {"steam sign-in: account confirmed by the site"})});

  const auto visit = s.browser.wait_for_visit(1);
  ASSERT_TRUE(visit.has_value());
  EXPECT_EQ(visit->site_status, 302) << visit->error;
  EXPECT_EQ(visit->callback_status, 200) << visit->error;
  EXPECT_EQ(visit->page, core::signin_result_page(true, core::Language::En));
  const auto keys = s.site.rules().issued_keys();
  ASSERT_EQ(keys.size(), 1U);
  const auto stored = h.read("signin.key");
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->find(keys.front()), std::string::npos);
  EXPECT_EQ(s.site.rules().refused_exchanges(), 0U);

  const auto confirmations = s.site.rules().count(SiteFake::kMePath);
  h.restart();
  run_steps(h, {step("after a restart the kept key signs in again and is confirmed anew", {},
                     {{"sign_in", signed_in(0)},
                      {"steam_account", std::string(kConfirmedAccount)},
                      {"played", std::string(kPlayed)},
                      {"staff", std::string(kStaff)}})});
  EXPECT_GT(s.site.rules().count(SiteFake::kMePath), confirmations);
  EXPECT_EQ(s.site.rules().issued_keys().size(), 1U) << "no second sign-in was needed";

  run_steps(h, {step("the player signs out: the key is forgotten, its file removed, the site told",
                     [](Harness& l) { expect_null_answer(l, "sign_out"); },
                     {{"sign_in", signed_out(0)},
                      {"steam_account", "null"},
                      {"played", "null"},
                      {"staff", "null"}},
                     {"steam sign-in: signed out, ended on the site"}, {}, {"signin.key"})});
  EXPECT_EQ(s.site.rules().logged_out_keys(), keys);
  EXPECT_FALSE(s.site.rules().key_live(keys.front()));

  h.restart();
  run_steps(h, {step("and it stays signed out after a restart", {},
                     {{"sign_in", signed_out(0)}, {"steam_account", "null"}})});
  s.expect_no_secret_logged();
}

TEST(SiteScenario, PlayerWhoSaysNoOnTheSiteStaysSignedOut) {
  const struct {
    SiteConsent consent;
    std::string_view problem;
    std::string_view line;
  } cases[] = {
      {SiteConsent::Deny, R"("DENIED")", "steam sign-in: failed, the player said no"},
      {SiteConsent::SiteError, R"("FAILED")", "steam sign-in: failed, the site reported an error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SiteScenario s;
    s.site.set_consent(c.consent);
    s.h.start();
    run_steps(
        s.h,
        {step("the player goes to the site and comes back without a code",
              [](Harness& l) { expect_null_answer(l, "sign_in", R"({"language":"de"})"); },
              {{"sign_in.state", R"("SIGNED_OUT")"}, {"sign_in.problem", std::string(c.problem)}},
              {std::string(c.line)}, {}, {"signin.key"})});
    const auto visit = s.browser.wait_for_visit(1);
    ASSERT_TRUE(visit.has_value());
    EXPECT_EQ(visit->callback_status, 200) << visit->error;
    EXPECT_EQ(visit->page, core::signin_result_page(false, core::Language::De));
    EXPECT_EQ(s.site.rules().count(SiteFake::kTokenPath), 0U);

    // A second try, this time agreeing, goes through and clears the problem.
    s.site.set_consent(SiteConsent::Approve);
    run_steps(s.h,
              {step("the second try is agreed to",
                    [](Harness& l) { expect_null_answer(l, "sign_in", R"({"language":"en"})"); },
                    {{"sign_in", signed_in(2)}}, {}, {"signin.key"})});
  }
}

// No browser on the system: the desktop's opener says it opened nothing, the player is told the
// address, opens it by hand, and the sign-in goes through as with a browser.
TEST(SiteScenario, WithoutABrowserThePlayerOpensTheAddressByHand) {
  SiteScenario s;
  auto& h = s.h;
  ::setenv("BROWSER", "/bin/false", 1);
  h.start();
  const auto answer = h.call("sign_in", R"({"language":"en"})");
  ASSERT_TRUE(answer.ok) << answer.json;
  const auto parsed = core::json::parse(answer.json);
  const std::string* address = parsed ? parsed->get_if<std::string>() : nullptr;
  ASSERT_NE(address, nullptr) << answer.json;
  EXPECT_TRUE(address->starts_with(s.site.base_url() + "auth/launcher/start?port=")) << answer.json;
  EXPECT_TRUE(s.browser.opened().empty());
  run_steps(h, {step("the attempt waits for the address opened by hand", {},
                     {{"sign_in.attempt", "1"}, {"sign_in.phase", R"("BY_HAND")"}})});

  const auto visit = s.browser.follow(*address);
  EXPECT_EQ(visit.callback_status, 200) << visit.error;
  run_steps(h,
            {step("the address opened by hand signs the player in", {}, {{"sign_in", signed_in(1)}},
                  {"SignIn failed: xdg-open opened nothing (exit code 3)",
                   "steam sign-in: no browser opened, the address is shown to open by hand",
                   "steam sign-in: signed in"},
                  {"signin.key"})});
  s.expect_no_secret_logged();
}

TEST(SiteScenario, KeyTheSiteNoLongerAcceptsSignsThePlayerOut) {
  SiteScenario s;
  auto& h = s.h;
  h.start();
  run_steps(h, {step("signed in and confirmed",
                     [](Harness& l) { expect_null_answer(l, "sign_in", R"({"language":"en"})"); },
                     {{"sign_in", signed_in(1)}, {"played", std::string(kPlayed)}},
                     {"steam sign-in: account confirmed by the site"})});
  const auto keys = s.site.rules().issued_keys();
  ASSERT_EQ(keys.size(), 1U);
  // The site ends the key on its side (the player signed out on the web, say).
  s.site.rules().revoke_key(keys.front());
  run_steps(h, {step("choosing another server asks for the time played, which the site refuses",
                     [](Harness& l) { expect_null_answer(l, "select_server", R"({"id":"eu-2"})"); },
                     {{"sign_in", signed_out(1)}, {"played", "null"}, {"staff", "null"}},
                     {"steam sign-in: the site no longer accepts the key; signed out"}, {},
                     {"signin.key"})});
}

}  // namespace
}  // namespace kovra::test::scenario
