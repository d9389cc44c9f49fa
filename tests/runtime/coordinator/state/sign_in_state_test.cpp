/*
 * Checks how a sign-in key enters the sign-in record, what a change of key resets, and which
 * account is shown for it. The first tests write a key file before the coordinator is created,
 * since the file is read during creation, and then inspect the state, the log and the snapshot.
 * The later ones call the record's functions directly with times of their own and need no
 * coordinator. The counter links the two halves: it rises with each change of key, so that answers
 * to older requests can be recognised.
 */
#include "runtime/coordinator/state/sign_in_state.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::CoordinatorFixture;

// Two keys of equal length that differ in every character, so a mix-up between them cannot pass
// unnoticed.
const std::string kSignInKey(40, 'a');
const std::string kOtherKey(40, 'b');

TEST(SignInState, StoredKeyIsTakenWhenASiteIsConfigured) {
  CoordinatorFixture f;
  f.use_site();
  // The line break at the end is not part of the key: the record must hold the 40 characters
  // alone.
  f.write("signin.key", kSignInKey + "\n");
  f.create();
  const auto now = f.rt.clock.now();
  f.state([&](const CoordinatorState& s) {
    const auto& r = community_area(s).sign_in_key;
    EXPECT_EQ(r.key, kSignInKey);
    EXPECT_EQ(r.sign_in_counter, 1u);
    // The first confirmation is due at the moment of creation, not after a waiting period.
    EXPECT_EQ(r.confirm_due, now);
    EXPECT_TRUE(r.sign_in_available);
    EXPECT_FALSE(r.sign_in_problem);
    EXPECT_FALSE(r.attempt);
  });
}

TEST(SignInState, KeyFileOutsideTheKeyRuleSignsOutWithALineThatHidesTheFile) {
  struct Case {
    std::string text;
    std::string why;
    bool names_the_file;  // the file's path before the reason
  };
  // The word "secret" and the good key serve as markers that the log scan below looks for. The
  // last text has 40 + 5000 = 5040 bytes, above the limit of 4096, so it is refused for its size
  // although it begins with a good key.
  const Case cases[] = {
      {"short-secret", "not a sign-in key", false},
      {kSignInKey + ".secret", "not a sign-in key", false},
      {kSignInKey + std::string(5000, ' '), "larger than 4096 bytes", true},
  };
  for (const Case& c : cases) {
    CoordinatorFixture f;
    // Not const, because make_preferred changes the path in place to the platform's separators,
    // which the log line uses.
    auto file = f.data_dir() / "signin.key";
    const std::string expected =
        "steam sign-in: key file not read: " +
        (c.names_the_file ? platform::path_text(file.make_preferred()) + ": " : std::string()) +
        c.why;
    f.use_site();
    f.write("signin.key", c.text);
    f.create();
    f.state([](const CoordinatorState& s) {
      EXPECT_FALSE(community_area(s).sign_in_key.key);
      EXPECT_FALSE(community_area(s).sign_in_key.confirm_due);
      // The counter stands at 1 although no key is held, the same value as after a key was taken.
      EXPECT_EQ(community_area(s).sign_in_key.sign_in_counter, 1u);
    });
    std::vector<std::string> sign_in_lines;
    for (const auto& line : f.log_lines()) {
      EXPECT_EQ(line.find("secret"), std::string::npos) << line;
      EXPECT_EQ(line.find(kSignInKey), std::string::npos) << line;
      if (line.starts_with("steam sign-in")) {
        sign_in_lines.push_back(line);
      }
    }
    // Comparing the whole list also demands that the refusal is logged exactly once.
    EXPECT_EQ(sign_in_lines, std::vector<std::string>{expected});
  }
}

TEST(SignInState, WithoutASiteAStoredKeyIsIgnored) {
  CoordinatorFixture f;
  f.write("signin.key", kSignInKey);
  f.create();
  // The file holds a good key, so the missing site is the reason why it is not taken.
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(community_area(s).sign_in_key.key);
    EXPECT_FALSE(community_area(s).sign_in_key.sign_in_available);
  });
  EXPECT_EQ(f.last_snapshot().body.sign_in.state, core::SignInState::SignedOut);
}

TEST(SignInState, NewKeyRaisesTheCounterAndForgetsTheAccount) {
  const auto t0 = async::Clock::time_point(100s);
  SignInRecord r;
  set_signin_key(r, kSignInKey, t0);
  r.account = std::pair<std::string, std::string>{"name", "data:image/png;base64,AA=="};
  r.site_account = core::SiteAccount{76561197960287930u, "name", std::nullopt};
  r.confirm_failure_reported = true;
  r.attempt_id = 4;
  r.sign_in_problem = core::SignInProblem::Denied;
  // Key and counter are read together as a pair. A request keeps this pair, and its answer counts
  // as current while the counter still matches.
  const auto before = current_signin_key(r);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->key, kSignInKey);

  set_signin_key(r, kOtherKey, t0 + 5s);
  const auto after = current_signin_key(r);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->key, kOtherKey);
  // An answer fetched with the old key carries the old counter and is not stored.
  EXPECT_NE(after->counter, before->counter);
  EXPECT_FALSE(r.account);
  EXPECT_FALSE(r.site_account);
  EXPECT_FALSE(r.confirm_failure_reported);
  // The attempt and its outcome are not the key's.
  EXPECT_EQ(r.attempt_id, 4u);
  EXPECT_EQ(r.sign_in_problem, core::SignInProblem::Denied);
  EXPECT_EQ(r.confirm_due, t0 + 5s);

  // Removing the key is a change as well: the counter rises by one, so an answer to a request made
  // with kOtherKey is outdated too, and no confirmation stays due.
  set_signin_key(r, std::nullopt, t0 + 9s);
  EXPECT_FALSE(current_signin_key(r));
  EXPECT_FALSE(r.confirm_due);
  EXPECT_EQ(r.sign_in_counter, after->counter + 1);
}

TEST(SignInState, AccountViewMergesTheSiteAccountWithSteams) {
  const core::SteamAccount local{"76561197960287930", "local name", "data:local", false};
  SignInRecord r;
  EXPECT_FALSE(signin_account_view(r, local));  // signed out

  set_signin_key(r, kSignInKey, {});
  EXPECT_EQ(signin_account_view(r, local), local);  // not confirmed yet: Steam's own account

  // The presence of a site account is what makes the view verified. It has no name here, and the
  // view then takes Steam's local name over "site name", while the avatar does come from the
  // fetched pair.
  r.site_account = core::SiteAccount{76561197960287930u, std::nullopt, std::nullopt};
  r.account = std::pair<std::string, std::string>{"site name", "data:site"};
  const auto shown = signin_account_view(r, local);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->id, "76561197960287930");
  EXPECT_EQ(shown->name, "local name");
  EXPECT_EQ(shown->avatar, "data:site");
  EXPECT_TRUE(shown->verified);
}

TEST(SignInState, CloneOptionalTextKeepsAbsence) {
  // An absent text must stay absent and not turn into an empty one.
  EXPECT_EQ(clone_optional_text(std::nullopt), std::nullopt);
  EXPECT_EQ(clone_optional_text(std::string("x")), "x");
}

}  // namespace
}  // namespace kovra::runtime
