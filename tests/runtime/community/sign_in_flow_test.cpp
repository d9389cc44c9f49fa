/*
 * Runs the browser sign-in from end to end over a real loopback socket, with a fake site on one
 * side and a thread playing the browser on the other. start() registers an attempt in the
 * coordinator's state and launches the flow; a visit to the port brings the callback, and the flow
 * checks the query, exchanges the code for a key, saves the key file and answers with a result
 * page. Tests cut in by stopping the attempt, holding the site's answer or breaking the file.
 * After each test that set up the site, log and snapshots are searched for secrets.
 */
#include "runtime/community/sign_in_flow.h"

#include "core/community/signin.h"
#include "core/community/signin_page.h"
#include "core/snapshot/snapshot.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/community/community_fixture.h"
#include "tests/support/site_fake.h"
#include "tests/support/sockets.h"

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::SiteFake;

constexpr std::string_view kSignedInLine = "steam sign-in: signed in";
constexpr std::string_view kAccountConfirmedLine = "steam sign-in: account confirmed by the site";
constexpr std::string_view kMeBody =
    R"({"format":1,"signedIn":true,"steamId":"76561197960287930","name":"Player"})";
constexpr std::string_view kStaffBody =
    R"({"format":1,"staff":false,"superadmin":false,"servers":[]})";

// Repeatable text in the form the sign-in uses. Byte i is seed + 7i, so seed 1 gives 1, 8, 15 and
// so on up to 218, and a different seed gives different bytes. Seeds 1 and 2 make the attempt's
// state and verifier; 7 and 9 stand for foreign ones.
std::string random_text(unsigned char seed) {
  std::array<unsigned char, 32> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(seed + i * 7);
  }
  return core::signin_random_text(bytes);
}

// One visit of the browser: raw bytes to the listener, everything it answers until it closes.
std::future<std::string> visit(std::uint16_t port, std::string bytes) {
  return std::async(std::launch::async, [port, bytes = std::move(bytes)] {
    test::no_signal_on_closed_connection();
    const test::SocketHandle fd = test::open_socket(AF_INET, SOCK_STREAM);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    // A refused connection or a short send leaves the result empty, which is how a test sees that
    // the port is closed.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, bytes.data(), static_cast<test::SocketSize>(bytes.size()), 0) ==
            static_cast<std::ptrdiff_t>(bytes.size())) {
      std::array<char, 4096> buffer{};
      for (;;) {
        const auto got = ::recv(fd, buffer.data(), static_cast<test::SocketSize>(buffer.size()), 0);
        if (got <= 0) {
          break;
        }
        out.append(buffer.data(), static_cast<std::size_t>(got));
      }
    }
    test::close_socket(fd);
    return out;
  });
}

std::string callback_request(std::uint16_t port, std::string_view query,
                             std::string_view method = "GET", std::string_view path = "/callback",
                             std::optional<std::string> host = std::nullopt) {
  return std::string(method) + " " + std::string(path) + "?" + std::string(query) +
         " HTTP/1.1\r\nHost: " + host.value_or("127.0.0.1:" + std::to_string(port)) +
         "\r\nAccept: */*\r\n\r\n";
}

// Both outcomes come with status 200, so the page text at the end is what tells success from
// failure.
bool shows_page(const std::string& answer, bool success) {
  return answer.starts_with("HTTP/1.1 200 OK") &&
         answer.ends_with(core::signin_result_page(success, core::Language::En));
}

struct SigninFlowTest : ::testing::Test {
  test::CommunityFixture f;
  std::optional<SiteFake> site;
  const std::string state = random_text(1);
  const std::string verifier = random_text(2);
  // port, id and stop belong to the newest attempt: start() overwrites them, so a test with two
  // attempts has to keep the earlier stop itself.
  std::uint16_t port = 0;
  std::uint64_t id = 0;
  std::shared_ptr<SigninAttempt> stop;
  std::shared_ptr<test::Finished<bool>> flow;
  // Declared after state and verifier because it copies them, and members are initialised in the
  // order of declaration. Keep empty strings out: TearDown searches for each entry, and an empty
  // one is found in every text.
  std::vector<std::string> secrets{state, verifier};

  // The site on the local host; the launcher signed out unless a stored key is given.
  void create(std::optional<std::string_view> stored = std::nullopt) {
    site.emplace(f.data_host());
    site->set_me(std::string(kMeBody));
    site->set_staff(std::string(kStaffBody));
    if (stored) {
      site->accept_key(std::string(*stored));
      secrets.emplace_back(*stored);
    }
    f.create_with_site(stored);
    (void)f.new_log_lines();  // the start's own lines
  }

  // Runs the runtime until `done` holds.
  template <class Done>
  void pump_until(Done done) {
    // At most 2000 rounds of up to 20 ms, about 40 s of waiting. Running out of rounds is silent,
    // so callers check the outcome afterwards. The pool is not run here, which lets a test step in
    // just before a file is written.
    for (int round = 0; round < 2000 && !done(); ++round) {
      f.rt.drain();
      // An io_context that ran out of work stays stopped; without the restart run_one_for would
      // return at once from then on.
      f.rt.io.restart();
      f.rt.io.run_one_for(std::chrono::milliseconds(20));
    }
  }

  // What the sign-in command does before it starts the flow: a listener and a new attempt.
  std::shared_ptr<test::Finished<bool>> start(
      std::optional<platform::LoopbackListener> listener = std::nullopt) {
    if (!listener) {
      auto bound = platform::bind_loopback_listener();
      EXPECT_TRUE(bound.has_value());
      listener.emplace(std::move(*bound));
    }
    port = listener->port();
    stop = std::make_shared<SigninAttempt>();
    // One state access does the whole handover: the earlier attempt is closed before its pointer
    // is replaced, the id goes up and the earlier problem is cleared, so a problem seen later
    // comes from this attempt.
    id = f.state([&](CoordinatorState& s) {
      auto& record = community_area(s).sign_in_key;
      close_pending_handle(record);
      record.attempt_id += 1;
      record.attempt = stop;
      record.attempt_phase = core::SignInPhase::ByHand;
      record.sign_in_problem.reset();
      return record.attempt_id;
    });
    SignInAttempt attempt{
        .state = state,
        .code_verifier = verifier,
        .site_url = site->base_url(),
        .language = core::Language::En,
        .attempt_id = id,
        .port = port,
        .stop = stop,
        .listener = std::make_unique<platform::LoopbackListener>(std::move(*listener)),
        .coordinator = f.shared(),
        .limits = {}};
    auto task = f.start_void(signin_flow(std::move(attempt)));
    f.rt.drain();
    return task;
  }

  // A code the site issued for this attempt's challenge.
  std::string code() {
    // Each call issues a further code, tied to the S256 challenge of this attempt's verifier, so
    // the exchange depends on the flow sending that same verifier.
    auto issued = site->issue_code(test::s256_challenge(verifier));
    secrets.push_back(issued);
    return issued;
  }
  std::string good_query() { return "code=" + code() + "&state=" + state; }

  // The browser comes back with `query`; the flow runs to its end; what the browser read.
  std::string come_back(const std::shared_ptr<test::Finished<bool>>& task,
                        const std::string& query) {
    secrets.push_back(query);
    // The visit must be under way before the flow is run to its end, and the answer is collected
    // last: a get() before finish() would wait for a page the flow has not been run to produce.
    auto answer = visit(port, callback_request(port, query));
    f.finish(task);
    EXPECT_TRUE(task->done());
    return answer.get();
  }

  // A new attempt whose browser came back and whose code exchange waits at the site until
  // released; `flow` is its task.
  std::future<std::string> come_back_to_held_exchange() {
    // Held before the attempt starts, so the exchange cannot slip through. The count is compared
    // with its earlier value because a test may come here more than once. The caller has to
    // release the path again.
    site->hold(SiteFake::kTokenPath);
    const auto before = site->count(SiteFake::kTokenPath);
    flow = start();
    const std::string query = good_query();
    secrets.push_back(query);
    auto answer = visit(port, callback_request(port, query));
    pump_until([&] { return site->count(SiteFake::kTokenPath) > before; });
    EXPECT_EQ(site->count(SiteFake::kTokenPath), before + 1);
    return answer;
  }

  // Lets the spawned tasks (staff refresh, logouts) run out.
  void settle() {
    // Unlike pump_until() this also runs the pool and has no condition: tests use it before
    // claiming that something did not happen, so it goes through all 50 rounds, at most about 1 s
    // of waiting.
    for (int round = 0; round < 50; ++round) {
      f.rt.drain();
      f.rt.pool.run_all();
      f.rt.io.restart();
      f.rt.io.run_one_for(std::chrono::milliseconds(20));
    }
  }

  // What the sign-out and a newer sign-in do to a running attempt.
  void stop_attempt() {
    f.state([](CoordinatorState& s) { close_pending_handle(community_area(s).sign_in_key); });
  }

  core::SignIn shown() { return f.last_snapshot().body.sign_in; }
  std::optional<core::SignInProblem> problem() {
    return f.state(
        [](const CoordinatorState& s) { return community_area(s).sign_in_key.sign_in_problem; });
  }
  bool attempt_held() {
    return f.state(
        [](const CoordinatorState& s) { return community_area(s).sign_in_key.attempt != nullptr; });
  }
  std::optional<std::string> held_key() {
    return f.state([](const CoordinatorState& s) { return community_area(s).sign_in_key.key; });
  }

  // No secret of the attempt in any log line or snapshot, whatever path the test took.
  void TearDown() override {
    if (!site) {
      return;
    }
    for (const auto& key : site->issued_keys()) {
      secrets.push_back(key);
    }
    const auto lines = f.log_lines();
    std::vector<std::string> shown_texts;
    for (const auto& snapshot : f.snapshots()) {
      shown_texts.push_back(core::serialize_snapshot(snapshot, core::json::Layout::Compact));
    }
    for (const auto& secret : secrets) {
      for (const auto& line : lines) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
      }
      for (const auto& text : shown_texts) {
        EXPECT_EQ(text.find(secret), std::string::npos);
      }
    }
  }
};

TEST_F(SigninFlowTest, SignsInKeepsTheKeyAndConfirmsTheAccount) {
  create();
  auto task = start();
  const auto answer = come_back(task, good_query());
  // The reads of the account and the staff rights may still be running when the flow itself is
  // done.
  settle();

  EXPECT_TRUE(shows_page(answer, true)) << answer;
  ASSERT_EQ(site->issued_keys().size(), 1u);
  const std::string key = site->issued_keys()[0];
  EXPECT_EQ(held_key(), key);
  EXPECT_EQ(f.dir.read("data/signin.key"), key);
  EXPECT_FALSE(attempt_held());
  EXPECT_TRUE(stop->closed.load());
  EXPECT_EQ(shown(), (core::SignIn{true, core::SignInState::SignedIn, std::nullopt, 1,
                                   core::SignInPhase::Ended}));
  const auto account = f.last_snapshot().body.steam_account;
  ASSERT_TRUE(account.has_value());
  EXPECT_TRUE(account->verified);
  // The exchange sent the code and the verifier, in this order; the reads sent the new key.
  const auto token = f.data_host().requests()[0];
  EXPECT_EQ(token.path, site->path(SiteFake::kTokenPath));
  EXPECT_EQ(token.body.find(R"({"code":")"), 0u);
  EXPECT_NE(token.body.find(R"(","code_verifier":")" + verifier + "\"}"), std::string::npos);
  EXPECT_EQ(site->count(SiteFake::kMePath), 1u);
  EXPECT_EQ(site->count(SiteFake::kStaffPath), 1u);
  for (const auto& request : f.data_host().requests()) {
    if (request.path != token.path) {
      EXPECT_EQ(request.header("authorization"), "Bearer " + key) << request.path;
    }
  }
  EXPECT_TRUE(site->logged_out_keys().empty());
  const auto lines = f.log_lines();
  EXPECT_NE(std::ranges::find(lines, kSignedInLine), lines.end());
  EXPECT_NE(std::ranges::find(lines, kAccountConfirmedLine), lines.end());
}

TEST_F(SigninFlowTest, RequestsNotForThisAttemptAreAnsweredAndTheWaitGoesOn) {
  create();
  auto task = start();
  const std::string good = good_query();
  struct Case {
    std::string bytes;
    std::string_view status;
  };
  // The last three carry the good query, so host, path or method alone is at fault. A repeated
  // state is refused even though both copies are right, and localhost is refused though it names
  // the same machine.
  const Case cases[] = {
      {callback_request(port, "code=x&state=" + random_text(9)), "400 Bad Request"},
      {callback_request(port, "code=x"), "400 Bad Request"},
      {callback_request(port, "state=" + state + "&state=" + state), "400 Bad Request"},
      {callback_request(port, good, "GET", "/callback", "localhost:" + std::to_string(port)),
       "400 Bad Request"},
      {callback_request(port, good, "GET", "/elsewhere"), "404 Not Found"},
      {callback_request(port, good, "POST"), "405 Method Not Allowed"},
  };
  for (const auto& c : cases) {
    // get() blocks this thread, so the refusal has to arrive without the test running the runtime.
    const auto answer = visit(port, c.bytes).get();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::string(c.status))) << c.bytes << answer;
  }
  f.rt.drain();
  EXPECT_FALSE(task->done());
  // Three of the refused requests carried this same code; it still works, so none of them had it
  // exchanged.
  EXPECT_TRUE(shows_page(come_back(task, good), true));
  EXPECT_TRUE(held_key().has_value());
}

TEST_F(SigninFlowTest, RefusedCallbacksShowTheFailurePageAndEndTheAttempt) {
  struct Case {
    std::string query_tail;  // after the state
    std::string_view reason;
    core::SignInProblem problem;
  };
  // The state is right in each case, so unlike a foreign request these end the attempt. Only
  // access_denied on its own counts as Denied; a code with an extra parameter, a code with an
  // error, and neither of the two count as an answer not meant for this sign-in.
  const Case cases[] = {
      {"&error=access_denied", "the player said no", core::SignInProblem::Denied},
      {"&error=server_error", "the site reported an error", core::SignInProblem::Failed},
      {"&code=abc&extra=1", "the answer was not for this sign-in", core::SignInProblem::Failed},
      {"&code=abc&error=access_denied", "the answer was not for this sign-in",
       core::SignInProblem::Failed},
      {"", "the answer was not for this sign-in", core::SignInProblem::Failed},
  };
  create();
  for (const auto& c : cases) {
    auto task = start();
    const auto answer = come_back(task, "state=" + state + c.query_tail);
    EXPECT_TRUE(shows_page(answer, false)) << c.reason;
    EXPECT_EQ(f.new_log_lines(),
              std::vector<std::string>{"steam sign-in: failed, " + std::string(c.reason)});
    EXPECT_EQ(problem(), c.problem);
    EXPECT_FALSE(attempt_held());
    EXPECT_EQ(shown(), (core::SignIn{true, core::SignInState::SignedOut, c.problem, id,
                                     core::SignInPhase::Ended}));
  }
  EXPECT_EQ(site->count(SiteFake::kTokenPath), 0u);
}

TEST_F(SigninFlowTest, AnAttemptStoppedWhileWaitingEndsSilently) {
  create();
  auto first = start();
  const auto first_stop = stop;
  // A second sign-in stops the first and registers its own attempt.
  auto second = start();
  f.finish(first);
  EXPECT_TRUE(first->done());
  EXPECT_TRUE(first_stop->closed.load());
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{});
  EXPECT_TRUE(attempt_held());
  // Only the second attempt's outcome reaches the record.
  EXPECT_TRUE(shows_page(come_back(second, good_query()), true));
  EXPECT_TRUE(held_key().has_value());
  EXPECT_EQ(problem(), std::nullopt);
}

TEST_F(SigninFlowTest, CancellingTheCoordinatorEndsTheBrowserWaitSilently) {
  create();
  auto task = start();
  f.coordinator().cancel.raise();
  f.finish(task);
  EXPECT_TRUE(task->done());
  // The test closes nothing itself, so the cancelled flow has to leave its attempt closed.
  EXPECT_TRUE(stop->closed.load());
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{});
  // The port is given back.
  const auto answer = visit(port, callback_request(port, good_query())).get();
  EXPECT_TRUE(answer.empty());
}

TEST_F(SigninFlowTest, TheBrowserNotComingBackInTimeEndsWithoutAProblem) {
  f.config.signin_browser_wait = Duration::zero();
  create();
  auto task = start();
  f.finish(task);
  ASSERT_TRUE(task->done());
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"steam sign-in: the browser did not come back in time"});
  EXPECT_FALSE(attempt_held());
  // Expired, which the screen tells apart from a stop: pressing Sign in starts again.
  EXPECT_EQ(shown(), (core::SignIn{true, core::SignInState::SignedOut, std::nullopt, 1,
                                   core::SignInPhase::Expired}));
}

TEST_F(SigninFlowTest, AFailedPortEndsTheAttemptAsFailed) {
  create();
  // A socket that does not listen: the accept fails at once.
  const test::SocketHandle socket = test::open_socket(AF_INET, SOCK_STREAM);
  test::set_non_blocking(socket);
  auto task = start(platform::LoopbackListener(static_cast<platform::SocketHandle>(socket), 4321));
  f.finish(task);
  ASSERT_TRUE(task->done());
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("steam sign-in: port failed: ")) << lines[0];
  EXPECT_EQ(problem(), core::SignInProblem::Failed);
  EXPECT_FALSE(attempt_held());
}

TEST_F(SigninFlowTest, ABrowserBackForAStoppedAttemptGetsTheFailurePage) {
  create();
  auto task = start();
  // The record moved on to another attempt without this one's stop flag being seen yet.
  f.state([](CoordinatorState& s) {
    // The old stop stays open, so the flow can learn only from the record that it has been
    // replaced, by the new pointer or the raised id.
    community_area(s).sign_in_key.attempt = std::make_shared<SigninAttempt>();
    community_area(s).sign_in_key.attempt_id += 1;
  });
  const auto answer = come_back(task, good_query());
  EXPECT_TRUE(shows_page(answer, false));
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{
                "steam sign-in: the browser came back for an attempt already stopped"});
  EXPECT_EQ(site->count(SiteFake::kTokenPath), 0u);
  EXPECT_TRUE(attempt_held());  // the other attempt is left alone
}

TEST_F(SigninFlowTest, AFailedExchangeNamesTheStatusOrTheRequestsError) {
  struct Case {
    std::string name;
    std::function<void(SiteFake&)> script;
    std::string detail;
  };
  // The three bad answers that come with status 200 are logged by that status alone. The dotted
  // key has 42 characters, so it is not refused for being as short as the 31-character one; the
  // large body has 16385 bytes, one over the limit in the message.
  const std::vector<Case> cases = {
      {"server error",
       [](SiteFake& s) { s.script(SiteFake::kTokenPath, test::FakeReply{}.with_status(500)); },
       "HTTP 500"},
      {"31-character key", [](SiteFake& s) { s.set_next_key(std::string(31, 'k')); }, "HTTP 200"},
      {"key with a dot", [](SiteFake& s) { s.set_next_key(std::string(40, 'k') + ".x"); },
       "HTTP 200"},
      {"not JSON",
       [](SiteFake& s) { s.script(SiteFake::kTokenPath, test::FakeReply{}.with_body("<html>")); },
       "HTTP 200"},
      {"too large",
       [](SiteFake& s) {
         s.script(SiteFake::kTokenPath, test::FakeReply{}.with_body(std::string(16385, ' ')));
       },
       "larger than 16384 bytes"},
  };
  create();
  for (const auto& c : cases) {
    c.script(*site);
    auto task = start();
    EXPECT_TRUE(shows_page(come_back(task, good_query()), false)) << c.name;
    EXPECT_EQ(f.new_log_lines(),
              std::vector<std::string>{"steam sign-in: code not exchanged: " + c.detail})
        << c.name;
    EXPECT_EQ(problem(), core::SignInProblem::Failed);
    EXPECT_FALSE(held_key().has_value());
    // Takes the scripted answer away so the next case meets the one it sets up itself.
    site->clear_script(SiteFake::kTokenPath);
  }
  EXPECT_FALSE(f.exists("signin.key"));
}

TEST_F(SigninFlowTest, TheSiteRefusesAWrongVerifierAndAReusedCode) {
  create();
  auto task = start();
  // The site ties this code to the verifier of seed 7, while the flow sends the one of seed 2, so
  // the exchange is refused with 400.
  const auto wrong = site->issue_code(test::s256_challenge(random_text(7)));
  secrets.push_back(wrong);
  EXPECT_TRUE(shows_page(come_back(task, "code=" + wrong + "&state=" + state), false));
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"steam sign-in: code not exchanged: HTTP 400"});

  const std::string used = code();
  task = start();
  EXPECT_TRUE(shows_page(come_back(task, "code=" + used + "&state=" + state), true));
  // The good exchange signed the launcher in; dropping the key and the log lines so far leaves the
  // last attempt to be judged alone.
  f.state([&](CoordinatorState& s) {
    set_signin_key(community_area(s).sign_in_key, std::nullopt, f.rt.clock.now());
  });
  (void)f.new_log_lines();
  task = start();
  EXPECT_TRUE(shows_page(come_back(task, "code=" + used + "&state=" + state), false));
  EXPECT_EQ(f.new_log_lines(),
            std::vector<std::string>{"steam sign-in: code not exchanged: HTTP 400"});
  EXPECT_EQ(site->refused_exchanges(), 2u);
}

TEST_F(SigninFlowTest, AnExchangeCutShortByTheDeadlineOrTheCancelSignalFails) {
  struct Case {
    std::string detail;
    std::function<void(test::CoordinatorFixture&)> cut;
  };
  // The cancel case comes last because nothing here lowers the signal again; a case after it would
  // be cut at once.
  const std::vector<Case> cases = {
      {"timed out", [](test::CoordinatorFixture& c) { c.rt.advance(kTokenExchangeDeadline); }},
      {"cancelled", [](test::CoordinatorFixture& c) { c.coordinator().cancel.raise(); }},
  };
  create();
  for (const auto& c : cases) {
    auto answer = come_back_to_held_exchange();
    f.rt.drain();
    c.cut(f);
    f.finish(flow);
    // Released after the flow has ended, which shows that it did not wait for the site.
    site->release(SiteFake::kTokenPath);
    ASSERT_TRUE(flow->done());
    EXPECT_TRUE(shows_page(answer.get(), false));
    EXPECT_EQ(f.new_log_lines(),
              std::vector<std::string>{"steam sign-in: code not exchanged: " + c.detail});
    EXPECT_EQ(problem(), core::SignInProblem::Failed);
  }
}

TEST_F(SigninFlowTest, SigningOutDuringTheExchangeEndsTheNewKeyOnTheSite) {
  create();
  auto answer = come_back_to_held_exchange();
  stop_attempt();  // the sign-out
  // The site now answers with a key that nobody wants: it has to be ended there instead of being
  // saved.
  site->release(SiteFake::kTokenPath);
  f.finish(flow);
  ASSERT_TRUE(flow->done());
  settle();
  EXPECT_TRUE(shows_page(answer.get(), false));
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{});
  EXPECT_FALSE(held_key().has_value());
  EXPECT_FALSE(f.exists("signin.key"));
  ASSERT_EQ(site->issued_keys().size(), 1u);
  EXPECT_EQ(site->logged_out_keys(), site->issued_keys());
}

TEST_F(SigninFlowTest, AKeyFileThatCannotBeWrittenFailsAndEndsTheKey) {
  create();
  // Set before the attempt, so its exchange succeeds and just the saving fails; the site has
  // issued a key by then, which must be logged out.
  f.make_unreadable("signin.key");
  auto task = start();
  EXPECT_TRUE(shows_page(come_back(task, good_query()), false));
  settle();
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("steam sign-in: key not saved: ")) << lines[0];
  EXPECT_EQ(problem(), core::SignInProblem::Failed);
  EXPECT_FALSE(held_key().has_value());
  EXPECT_EQ(site->logged_out_keys(), site->issued_keys());
}

TEST_F(SigninFlowTest, AnAttemptStoppedWhileTheFileIsWrittenPutsTheFileBack) {
  create(test::kSiteKey);
  // Signed in already: a sign-in that slipped in is stopped while its key file is written.
  auto task = start();
  const std::string query = good_query();
  secrets.push_back(query);
  auto answer = visit(port, callback_request(port, query));
  // Waits until the write of the new key is queued but has not run, so the stop falls between the
  // exchange and the file.
  pump_until([&] { return f.rt.pool.pending() > 0; });
  ASSERT_EQ(f.rt.pool.pending(), 1u);
  stop_attempt();
  f.finish(task);
  ASSERT_TRUE(task->done());
  settle();
  EXPECT_TRUE(shows_page(answer.get(), false));
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{});
  // State and file hold the earlier key, and only the newly issued one is ended on the site.
  EXPECT_EQ(held_key(), std::string(test::kSiteKey));
  EXPECT_EQ(f.dir.read("data/signin.key"), std::string(test::kSiteKey));
  EXPECT_EQ(site->logged_out_keys(), site->issued_keys());
  EXPECT_TRUE(site->key_live(test::kSiteKey));
}

TEST_F(SigninFlowTest, AKeyFileThatCannotBePutBackIsLogged) {
  create();
  auto task = start();
  const std::string query = good_query();
  secrets.push_back(query);
  auto answer = visit(port, callback_request(port, query));
  // The launcher starts signed out here, so putting the file back means removing it. Two pool jobs
  // matter: the first writes the new key and is run alone, the second is the removal, caught while
  // it is queued.
  pump_until([&] { return f.rt.pool.pending() > 0; });
  stop_attempt();
  ASSERT_TRUE(f.rt.pool.run_next());  // the new key reaches the file
  EXPECT_TRUE(f.exists("signin.key"));
  pump_until([&] { return f.rt.pool.pending() > 0; });
  // The removal that would put the file back fails.
  std::filesystem::remove(f.data_dir() / "signin.key");
  // Broken between the two jobs: earlier the write would fail, later the removal would already
  // have worked. finish() then runs the removal.
  f.make_unreadable("signin.key");
  f.finish(task);
  ASSERT_TRUE(task->done());
  settle();
  EXPECT_TRUE(shows_page(answer.get(), false));
  const auto lines = f.new_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("steam sign-in: key file not restored: ")) << lines[0];
  EXPECT_FALSE(held_key().has_value());
  EXPECT_EQ(site->logged_out_keys(), site->issued_keys());
}

}  // namespace
}  // namespace kovra::runtime
