#include "runtime/actions/sign_in_commands.h"

#include "core/community/signin.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/actions/command_driver.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::Problem;

constexpr std::string_view kSecretKey = "k3y-that-must-never-be-logged";

Problem sign_in_failed(std::string detail) {
  return Problem{Problem::ActionFailed{core::Action::SignIn, std::move(detail)}};
}

class SignInCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    f.use_site();
    // The sign-in task gives up on the browser at once, so it ends within the test. It waits on a
    // thread of its own, so its line may come at any time after the command has answered: the log
    // is read once the task has ended (let_the_task_end).
    f.config.signin_browser_wait = Duration::zero();
  }

  void sign_in_as_before() {
    f.state(
        [](CoordinatorState& s) { community_area(s).sign_in_key.key = std::string(kSecretKey); });
    f.write("signin.key", "stored");
  }
  std::optional<core::SignInProblem> problem() {
    return f.state(
        [](const CoordinatorState& s) { return community_area(s).sign_in_key.sign_in_problem; });
  }
  std::uint64_t attempt_id() {
    return f.state(
        [](const CoordinatorState& s) { return community_area(s).sign_in_key.attempt_id; });
  }
  bool attempt_open() {
    return f.state(
        [](const CoordinatorState& s) { return community_area(s).sign_in_key.attempt != nullptr; });
  }
  std::vector<std::string> browser_starts() {
    std::vector<std::string> out;
    for (const auto& command : f.os.programs->spawned()) {
      out.push_back(command.args.back());
    }
    return out;
  }
  // Runs until the sign-in task, whose browser wait ends at once, has ended the attempt.
  void let_the_task_end() {
    test::drive_until(f, [this] { return f.logged(kNotBackInTime); });
    ASSERT_TRUE(f.logged(kNotBackInTime));
  }
  static constexpr std::string_view kNotBackInTime =
      "steam sign-in: the browser did not come back in time";

  test::CoordinatorFixture f;
};

TEST_F(SignInCommands, WithoutASiteNothingIsTouched) {
  f.config.site_url.reset();
  f.create();
  (void)f.new_log_lines();
  const auto seen = f.snapshots().size();
  EXPECT_EQ(test::run_to_end(f, sign_in(f.shared(), core::Language::En)),
            std::unexpected(sign_in_failed("no site in this build")));
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_EQ(f.snapshots().size(), seen);
  EXPECT_EQ(attempt_id(), 0u);
}

TEST_F(SignInCommands, WhileSignedInNothingIsTouched) {
  f.create();
  sign_in_as_before();
  f.state([](CoordinatorState& s) {
    community_area(s).sign_in_key.sign_in_problem = core::SignInProblem::Denied;
  });
  (void)f.new_log_lines();
  EXPECT_EQ(test::run_to_end(f, sign_in(f.shared(), core::Language::En)),
            std::unexpected(sign_in_failed("already signed in")));
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_EQ(problem(), core::SignInProblem::Denied);
  EXPECT_EQ(attempt_id(), 0u);
  EXPECT_TRUE(browser_starts().empty());
}

TEST_F(SignInCommands, TheStartAddressCarriesThePortStateAndChallengeOnly) {
  f.create();
  f.state([](CoordinatorState& s) {
    community_area(s).sign_in_key.sign_in_problem = core::SignInProblem::Failed;
  });
  (void)f.new_log_lines();
  const auto opened = test::run_to_end(f, sign_in(f.shared(), core::Language::De));
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, std::nullopt) << "a browser opened: no address to open by hand";
  EXPECT_EQ(attempt_id(), 1u);
  EXPECT_EQ(problem(), std::nullopt);
  const auto starts = browser_starts();
  ASSERT_EQ(starts.size(), 1u);
  const std::regex shape(
      "https://site\\.kovra\\.test/auth/launcher/start\\?port=([0-9]+)&state=([A-Za-z0-9_-]{43})"
      "&code_challenge=([A-Za-z0-9_-]{43})&code_challenge_method=S256");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(starts[0], parts, shape)) << starts[0];
  EXPECT_GE(std::stoi(parts[1].str()), 1024);
  // The fake's random source gives the bytes 1, 2, 3, …: the state is made of the first 32 and
  // the challenge of the verifier made of the last 32.
  std::string first;
  std::string last;
  for (int i = 1; i <= 32; ++i) {
    first.push_back(static_cast<char>(i));
    last.push_back(static_cast<char>(i + 32));
  }
  EXPECT_EQ(parts[2].str(), core::base64url_encode(first));
  EXPECT_EQ(parts[3].str(), core::pkce_code_challenge(core::base64url_encode(last)));
  let_the_task_end();
  EXPECT_EQ(f.new_log_lines(), (std::vector<std::string>{"steam sign-in: browser opened",
                                                         std::string(kNotBackInTime)}));
  EXPECT_FALSE(attempt_open());
}

// The system opened no browser (none installed, or its opener said it opened nothing): the answer
// is the start address for the player to open by hand, and the attempt waits for it as for a
// browser. The address itself is never logged.
TEST_F(SignInCommands, WhenNoBrowserOpensTheAttemptWaitsForTheAddressOpenedByHand) {
  test::starts_fail(f, "no browser");
  f.create();
  (void)f.new_log_lines();
  const auto answer = test::run_to_end(f, sign_in(f.shared(), core::Language::En));
  ASSERT_TRUE(answer);
  ASSERT_TRUE(answer->has_value()) << "no address to open by hand";
  const auto starts = browser_starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(**answer, starts[0]);
  EXPECT_TRUE((*answer)->starts_with("https://site.kovra.test/auth/launcher/start?port="));
  EXPECT_EQ(problem(), std::nullopt);
  EXPECT_EQ(f.last_snapshot().body.sign_in.problem, std::nullopt);
  let_the_task_end();
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{
                "SignIn failed: no browser",
                "steam sign-in: no browser opened, the address is shown to open by hand",
                std::string(kNotBackInTime)}));
}

// The browser's opener is the system's handler behind the call every opening of an address makes,
// here a stand-in: it answers at `fails_after` after its start that it opened nothing, or never;
// when the wait it is given ends first, it counts as having opened the address, as the system's
// handlers do. Its job stays held on the pool until the test runs it, at the time it would answer.
class SignInOpener : public SignInCommands {
 protected:
  void SetUp() override {
    SignInCommands::SetUp();
    // The attempt waits for the browser through the whole test; stop_attempt ends it.
    f.config.signin_browser_wait = std::chrono::seconds(600);
  }

  void opener(std::optional<std::chrono::milliseconds> fails_after) {
    f.os.programs->on_open_with =
        [fails_after](
            const platform::Command&,
            std::chrono::milliseconds wait) -> std::expected<void, platform::PlatformError> {
      if (fails_after && *fails_after <= wait) {
        return std::unexpected(platform::PlatformError::other(std::string(kOpenedNothing)));
      }
      return {};
    };
  }

  // Starts the sign-in and runs its preparations; the opener's job is then the one held.
  std::shared_ptr<test::Finished<SignInAnswer>> start_sign_in() {
    auto run = f.rt.start(sign_in(f.shared(), core::Language::En));
    f.rt.drain();
    EXPECT_TRUE(f.rt.pool.run_next());  // random
    f.rt.drain();
    EXPECT_TRUE(f.rt.pool.run_next());  // listener
    f.rt.drain();
    EXPECT_EQ(f.rt.pool.held().size(), 1u);
    return run;
  }

  std::weak_ptr<SigninAttempt> current_attempt() {
    return f.state([](const CoordinatorState& s) { return community_area(s).sign_in_key.attempt; });
  }
  // Signs out, which stops the attempt, running the sign-out's own job only.
  void sign_out_now() {
    const auto before = f.rt.pool.held();
    auto out = f.rt.start(sign_out(f.shared()));
    f.rt.drain();
    const auto held = f.rt.pool.held();
    ASSERT_EQ(held.size(), before.size() + 1);
    ASSERT_TRUE(f.rt.pool.run(held.back()));  // the key file's removal
    f.rt.drain();
    ASSERT_TRUE(out->done());
  }
  // Waits until the attempt's wait for the browser, which runs on a thread of its own, has let go
  // of it.
  void let_go(const std::weak_ptr<SigninAttempt>& attempt) {
    test::drive_until(f, [&] { return attempt.expired(); });
    ASSERT_TRUE(attempt.expired());
  }
  void stop_attempt() {
    const auto attempt = current_attempt();
    ASSERT_FALSE(attempt.expired());
    sign_out_now();
    let_go(attempt);
  }

  static constexpr std::string_view kOpenedNothing = "xdg-open opened nothing (exit code 3)";
  static constexpr std::string_view kNoAnswer =
      "steam sign-in: the browser's opener has not answered in 10 s, the address is shown to open "
      "by hand";
};

// An opener that never answers: after 10 s the player gets the address to open by hand, and the
// attempt waits for the browser's return. The opener is watched for as long as its job may answer
// (the 20 s of a side effect), and its job's end after that changes nothing.
TEST_F(SignInOpener, OneThatNeverAnswersShowsTheAddressAfterTenSeconds) {
  opener(std::nullopt);
  f.create();
  (void)f.new_log_lines();
  auto run = start_sign_in();
  f.rt.advance(std::chrono::milliseconds(9'999));
  EXPECT_FALSE(run->done());
  EXPECT_EQ(f.last_snapshot().body.sign_in.phase, core::SignInPhase::Opening);
  f.rt.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(run->done());
  EXPECT_EQ(f.last_snapshot().body.sign_in.phase, core::SignInPhase::ByHand);
  ASSERT_TRUE(*run->value);
  ASSERT_TRUE(run->value->value().has_value()) << "no address to open by hand";
  EXPECT_TRUE(
      run->value->value()->starts_with("https://site.kovra.test/auth/launcher/start?port="));
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{std::string(kNoAnswer)});
  EXPECT_TRUE(attempt_open());
  EXPECT_EQ(problem(), std::nullopt);

  f.rt.advance(10s);  // the job's limit passes
  ASSERT_TRUE(f.rt.pool.run_next());
  f.rt.drain();
  EXPECT_EQ(f.os.programs->handler_waits(), std::vector<std::chrono::milliseconds>{20s});
  EXPECT_EQ(browser_starts(), std::vector<std::string>{*run->value->value()});
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_TRUE(attempt_open());
  stop_attempt();
}

// An opener that says at 15 s that it opened nothing: the address shown at 10 s stays, the failure
// is logged, and the attempt still waits for the address opened by hand.
TEST_F(SignInOpener, OneThatFailsAtFifteenSecondsLeavesTheAddressShown) {
  opener(15s);
  f.create();
  (void)f.new_log_lines();
  auto run = start_sign_in();
  f.rt.advance(10s);
  ASSERT_TRUE(run->done());
  ASSERT_TRUE(*run->value);
  ASSERT_TRUE(run->value->value().has_value()) << "no address to open by hand";
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{std::string(kNoAnswer)});

  f.rt.advance(5s);
  ASSERT_TRUE(f.rt.pool.run_next());
  f.rt.drain();
  EXPECT_EQ(f.new_log_lines(),
            (std::vector<std::string>{
                "SignIn failed: " + std::string(kOpenedNothing),
                "steam sign-in: no browser opened, the address stays shown to open by hand"}));
  EXPECT_TRUE(attempt_open());
  EXPECT_EQ(problem(), std::nullopt);
  EXPECT_EQ(f.last_snapshot().body.sign_in.problem, std::nullopt);
  stop_attempt();
}

// While the opener has not answered the snapshot says that the browser is being opened; what it
// answered is in the snapshot before the command's answer, so that the screen never holds an
// address for an attempt it has not seen handed out.
TEST_F(SignInOpener, TheSnapshotSaysWhereTheAttemptStandsBeforeTheAnswer) {
  const struct {
    const char* what;
    std::optional<std::chrono::milliseconds> fails_after;
    core::SignInPhase phase;
    bool by_hand;
  } cases[] = {
      {"a browser opened", std::nullopt, core::SignInPhase::Browser, false},
      {"the opener opened nothing", 0ms, core::SignInPhase::ByHand, true},
  };
  f.create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    opener(c.fails_after);
    const auto attempt_before = f.last_snapshot().body.sign_in.attempt;
    auto run = start_sign_in();
    EXPECT_EQ(f.last_snapshot().body.sign_in.attempt, attempt_before + 1);
    EXPECT_EQ(f.last_snapshot().body.sign_in.phase, core::SignInPhase::Opening);
    EXPECT_FALSE(run->done());
    ASSERT_TRUE(f.rt.pool.run_next());  // the opener answers
    f.rt.drain();
    ASSERT_TRUE(run->done());
    ASSERT_TRUE(*run->value);
    EXPECT_EQ(run->value->value().has_value(), c.by_hand);
    EXPECT_EQ(f.last_snapshot().body.sign_in.attempt, attempt_before + 1);
    EXPECT_EQ(f.last_snapshot().body.sign_in.phase, c.phase);
    stop_attempt();
    EXPECT_EQ(f.last_snapshot().body.sign_in.phase, core::SignInPhase::Ended);
  }
}

// The same failure once the attempt has been stopped is of no interest any more.
TEST_F(SignInOpener, ALateAnswerForAStoppedAttemptIsNotLogged) {
  opener(15s);
  f.create();
  auto run = start_sign_in();
  f.rt.advance(10s);
  ASSERT_TRUE(run->done());
  const auto attempt = current_attempt();
  sign_out_now();
  (void)f.new_log_lines();
  f.rt.advance(5s);
  ASSERT_TRUE(f.rt.pool.run_next());
  f.rt.drain();
  EXPECT_TRUE(f.new_log_lines().empty());
  let_go(attempt);
}

TEST_F(SignInCommands, ARandomDrawPastItsLimitEndsTheAttemptWithoutAFailureLine) {
  f.create();
  (void)f.new_log_lines();
  auto run = f.rt.start(sign_in(f.shared(), core::Language::En));
  f.rt.drain();
  f.rt.advance(10s);
  ASSERT_TRUE(run->done());
  EXPECT_EQ(*run->value, std::unexpected(sign_in_failed("timed out")));
  EXPECT_EQ(
      f.new_log_lines(),
      (std::vector<std::string>{
          "steam sign-in: not started: ActionFailed { action: SignIn, detail: \"timed out\" }"}));
  EXPECT_EQ(problem(), core::SignInProblem::Failed);
  EXPECT_TRUE(browser_starts().empty());
  f.rt.pool.run_all();
  f.rt.drain();
}

TEST_F(SignInCommands, ASecondSignInStopsTheFirstWhichNeverOpensTheBrowser) {
  f.create();
  (void)f.new_log_lines();
  auto first = f.rt.start(sign_in(f.shared(), core::Language::En));
  f.rt.drain();
  EXPECT_EQ(attempt_id(), 1u);
  auto second = f.rt.start(sign_in(f.shared(), core::Language::En));
  f.rt.drain();
  EXPECT_EQ(attempt_id(), 2u);
  test::drive_to_end(f, *first);
  test::drive_to_end(f, *second);
  EXPECT_TRUE(*first->value);
  EXPECT_TRUE(*second->value);
  EXPECT_EQ(browser_starts().size(), 1u);
  let_the_task_end();
  // The first attempt's task never started: only the second's lines.
  EXPECT_EQ(f.new_log_lines(), (std::vector<std::string>{"steam sign-in: browser opened",
                                                         std::string(kNotBackInTime)}));
}

TEST_F(SignInCommands, AnAttemptStoppedWhileItsBrowserHangsAnswersNullAndKeepsTheStoppersState) {
  f.create();
  auto run = f.rt.start(sign_in(f.shared(), core::Language::En));
  f.rt.drain();
  ASSERT_TRUE(f.rt.pool.run_next());
  f.rt.drain();
  ASSERT_TRUE(f.rt.pool.run_next());
  f.rt.drain();
  const auto browser_start = f.rt.pool.held();
  ASSERT_EQ(browser_start.size(), 1u);
  // Signed out meanwhile (no key: nothing is sent): only the key file's removal runs, the
  // browser start stays held.
  auto out = f.rt.start(sign_out(f.shared()));
  f.rt.drain();
  const auto held = f.rt.pool.held();
  ASSERT_EQ(held.size(), 2u);
  ASSERT_TRUE(f.rt.pool.run(held.back()));
  f.rt.drain();
  ASSERT_TRUE(out->done());
  EXPECT_TRUE(*out->value);
  f.rt.advance(20s);
  ASSERT_TRUE(run->done());
  EXPECT_TRUE(*run->value);
  EXPECT_EQ(problem(), std::nullopt);
  // The browser start comes back after the answer: no wait for the browser begins.
  ASSERT_TRUE(f.rt.pool.run(browser_start.front()));
  f.rt.drain();
  EXPECT_FALSE(f.logged("steam sign-in: browser opened"));
}

class SignOut : public SignInCommands {
 protected:
  void SetUp() override {
    site = &f.data_host();
    f.use_site(site->url("/site/"));
  }
  void answer(int status) {
    site->set_reply("/site/auth/launcher/logout", test::FakeReply{}.with_status(status));
  }

  test::HttpsFake* site = nullptr;
};

TEST_F(SignOut, EndsTheKeyOnTheSiteAfterForgettingItAndRemovingTheFile) {
  struct Case {
    int status;
    std::string outcome;
  };
  const Case cases[] = {{204, "ended on the site"},
                        {401, "ended on the site"},
                        {200, "the site answered HTTP 200"},
                        {500, "the site answered HTTP 500"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    test::CoordinatorFixture fresh;
    auto& host = fresh.data_host();
    fresh.use_site(host.url("/site/"));
    host.set_reply("/site/auth/launcher/logout", test::FakeReply{}.with_status(c.status));
    fresh.create();
    fresh.state(
        [](CoordinatorState& s) { community_area(s).sign_in_key.key = std::string(kSecretKey); });
    fresh.write("signin.key", "stored");
    (void)fresh.new_log_lines();
    EXPECT_TRUE(test::run_to_end(fresh, sign_out(fresh.shared())));
    EXPECT_EQ(fresh.new_log_lines(),
              std::vector<std::string>{"steam sign-in: signed out, " + c.outcome});
    EXPECT_FALSE(fresh.exists("signin.key"));
    EXPECT_EQ(fresh.last_snapshot().body.sign_in.state, core::SignInState::SignedOut);
    const auto requests = host.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/site/auth/launcher/logout");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer " + std::string(kSecretKey));
  }
}

TEST_F(SignOut, AnUnreachableSiteIsLoggedAndStillSignsOut) {
  f.use_site("https://127.0.0.1:1/site/");
  f.create();
  sign_in_as_before();
  (void)f.new_log_lines();
  EXPECT_TRUE(test::run_to_end(f, sign_out(f.shared())));
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("steam sign-in: signed out, the site not reached: "))
      << lines[0];
  EXPECT_FALSE(f.exists("signin.key"));
  EXPECT_FALSE(f.state(
      [](const CoordinatorState& s) { return community_area(s).sign_in_key.key.has_value(); }));
}

TEST_F(SignOut, ASiteThatStallsIsGivenTenSeconds) {
  answer(200);
  site->set_reply("/site/auth/launcher/logout", test::FakeReply{}.with_stall());
  f.create();
  sign_in_as_before();
  (void)f.new_log_lines();
  auto run = f.rt.start(sign_out(f.shared()));
  for (int i = 0; i < 50 && !site->wait_for_requests(1, 0ms); ++i) {
    f.rt.drain();
    (void)f.rt.pool.run_next();
    f.rt.io.restart();
    const auto guard = asio::make_work_guard(f.rt.io);
    (void)f.rt.io.run_one_for(100ms);
  }
  ASSERT_TRUE(site->wait_for_requests(1));
  EXPECT_FALSE(f.exists("signin.key"));
  f.rt.advance(10s);
  test::drive_to_end(f, *run);
  EXPECT_TRUE(*run->value);
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"steam sign-in: signed out, the site not reached: timed out"});
}

TEST_F(SignOut, WhileSignedOutNothingIsSentButAStrayKeyFileGoes) {
  f.create();
  f.write("signin.key", "stray");
  (void)f.new_log_lines();
  EXPECT_TRUE(test::run_to_end(f, sign_out(f.shared())));
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_TRUE(site->requests().empty());
  EXPECT_FALSE(f.exists("signin.key"));
}

TEST_F(SignOut, AKeyFileThatCannotBeRemovedIsAnsweredAfterTheRequestWithoutAFailureLine) {
  answer(204);
  f.create();
  f.state([](CoordinatorState& s) { community_area(s).sign_in_key.key = std::string(kSecretKey); });
  std::filesystem::create_directories(f.data_dir() / "signin.key" / "inside");
  (void)f.new_log_lines();
  const ActionResult answered = test::run_to_end(f, sign_out(f.shared()));
  ASSERT_FALSE(answered);
  const auto* failed = std::get_if<Problem::ActionFailed>(&answered.error().value);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->action, core::Action::SignOut);
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"steam sign-in: signed out, ended on the site"});
  EXPECT_EQ(site->requests().size(), 1u);
  EXPECT_FALSE(f.state(
      [](const CoordinatorState& s) { return community_area(s).sign_in_key.key.has_value(); }));
}

TEST_F(SignOut, StopsARunningAttemptAndClearsItsProblem) {
  f.create();
  f.state([](CoordinatorState& s) {
    community_area(s).sign_in_key.attempt_id = 4;
    community_area(s).sign_in_key.attempt = std::make_shared<SigninAttempt>();
    community_area(s).sign_in_key.sign_in_problem = core::SignInProblem::Denied;
  });
  auto attempt =
      f.state([](const CoordinatorState& s) { return community_area(s).sign_in_key.attempt; });
  EXPECT_TRUE(test::run_to_end(f, sign_out(f.shared())));
  EXPECT_TRUE(attempt->closed.load());
  EXPECT_FALSE(attempt_open());
  EXPECT_EQ(problem(), std::nullopt);
}

TEST_F(SignOut, TheKeyNeverReachesTheLog) {
  f.use_site("https://127.0.0.1:1/site/");
  f.create();
  sign_in_as_before();
  std::filesystem::remove(f.data_dir() / "signin.key");
  std::filesystem::create_directories(f.data_dir() / "signin.key" / "inside");
  (void)test::run_to_end(f, sign_out(f.shared()));
  for (const auto& line : f.log_lines()) {
    EXPECT_EQ(line.find(kSecretKey), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace kovra::runtime
