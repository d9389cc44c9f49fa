#include "runtime/community/sign_in_flow.h"

#include "core/community/signin.h"
#include "runtime/async/latch.h"
#include "runtime/async/race.h"
#include "runtime/async/spawn.h"
#include "runtime/community/site_requests.h"
#include "runtime/community/staff_refresh.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/sign_in_state.h"
#include "runtime/ops/blocking_jobs.h"

#include <fmt/format.h>

#include <asio/this_coro.hpp>

#include <utility>

namespace kovra::runtime {

namespace {

using Connection = std::shared_ptr<platform::CallbackConnection>;

constexpr std::string_view kNotBackInTimeLine =
    "steam sign-in: the browser did not come back in time";
constexpr std::string_view kAlreadyStoppedLine =
    "steam sign-in: the browser came back for an attempt already stopped";

std::string_view refusal_text(core::CallbackRefusal refusal) {
  switch (refusal) {
    case core::CallbackRefusal::Denied:
      return "the player said no";
    case core::CallbackRefusal::SiteError:
      return "the site reported an error";
    case core::CallbackRefusal::NotThisAttempt:
      break;
  }
  return "the answer was not for this sign-in";
}

// The browser's wait is counted on the system's steady clock, which the callback server polls.
std::chrono::steady_clock::time_point wait_deadline(Duration wait) {
  const auto now = std::chrono::steady_clock::now();
  const auto room = std::chrono::steady_clock::time_point::max() - now;
  const auto capped =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::min<Duration>(
          std::max<Duration>(wait, Duration::zero()), std::chrono::duration_cast<Duration>(room)));
  return now + capped;
}

// Shutting the coordinator down stops the browser wait too: the callback server would otherwise
// keep its thread and the port for the rest of the wait.
asio::awaitable<void> stop_on_cancel(async::CancelSignal cancel, async::Latch done,
                                     std::shared_ptr<SigninAttempt> attempt) {
  co_await async::detail::first_of(cancel.wait(), done.wait());
  if (cancel.raised()) {
    attempt->closed.store(true, std::memory_order_release);
  }
}

// The result page, written once on the pool; the connection closes with it.
asio::awaitable<void> answer_browser(AccountPort port, Connection connection, bool success,
                                     core::Language language) {
  auto write = [connection = std::move(connection), success, language] {
    platform::answer_sign_in_browser(std::move(*connection), success, language);
  };
  auto answering = async::run_job(port.env().pool, std::move(write));
  const auto answered = co_await std::move(answering);
  (void)answered;  // write errors change nothing: the outcome is in the snapshot
}

// What the browser wait ended with.
struct BrowserWait {
  enum class Kind : std::uint8_t { Came, Stopped, TimedOut, Failed } kind = Kind::Failed;
  Connection connection;
  std::string error;

  static BrowserWait failed(std::string text) { return {Kind::Failed, nullptr, std::move(text)}; }
};

// Owns what it uses of the attempt (the listener moves in), as every step of the flow does: a step
// given up by a race may still run after its caller has ended.
asio::awaitable<BrowserWait> wait_for_browser(AccountPort port,
                                              std::unique_ptr<platform::LoopbackListener> listener,
                                              std::string state,
                                              std::shared_ptr<SigninAttempt> attempt,
                                              platform::CallbackLimits limits) {
  const auto deadline = wait_deadline(port.config().signin_browser_wait);
  std::shared_ptr<const std::atomic<bool>> stop(attempt, &attempt->closed);
  SignInCallbackJob job{
      .listener = std::move(listener),
      .deadline = deadline,
      .stop = stop,
      .accepts = [state = std::move(state)](
                     std::string_view query) { return core::callback_state_matches(query, state); },
      .limits = limits};
  const async::Latch done;
  const auto ex = co_await asio::this_coro::executor;
  async::spawn(ex, stop_on_cancel(port.cancel(), done, std::move(attempt)),
               "steam sign-in: shutdown watch", port.fault_log());
  auto serving = run_sign_in_callback_job(port.env(), std::move(job));
  auto served = co_await std::move(serving);
  done.set();
  if (!served) {
    co_return BrowserWait::failed(std::move(served.error()));
  }
  if (*served) {
    co_return BrowserWait{BrowserWait::Kind::Came, std::move(*served), {}};
  }
  const bool stopped = stop->load(std::memory_order_acquire);
  co_return BrowserWait{
      stopped ? BrowserWait::Kind::Stopped : BrowserWait::Kind::TimedOut, nullptr, {}};
}

// The code for a key: the key, or the failure text ("HTTP {}" when an answer held no key).
asio::awaitable<std::expected<core::SigninKey, std::string>> exchange_code(
    AccountPort port, std::string site_url, std::string code_verifier, std::string code) {
  SiteRequest request{.address = core::signin_token_path(site_url),
                      .key = std::nullopt,
                      .body = core::token_request_body(code, code_verifier),
                      .limit = kTokenAnswerLimit,
                      .post = true,
                      .deadline = kTokenExchangeDeadline};
  auto asking = site_request(std::move(port), std::move(request));
  auto answer = co_await std::move(asking);
  if (!answer) {
    co_return std::unexpected(std::move(answer.error()));
  }
  auto key = core::read_key_answer(answer->status, answer->body);
  if (!key) {
    co_return std::unexpected(fmt::format("HTTP {}", answer->status));
  }
  co_return std::move(*key);
}

// Whose key is kept: the attempt, the language of its result page and the site that ends a key
// not kept.
struct KeyOwner {
  std::uint64_t attempt_id = 0;
  core::Language language = core::Language::En;
  std::string site_url;
};

// Steps 6 to 8: the key kept in the file and the record while the attempt is still current.
asio::awaitable<void> keep_key(AccountPort port, KeyOwner owner, Connection connection,
                               std::string key) {
  const auto ex = co_await asio::this_coro::executor;
  auto locking = port.lock_signin();
  auto guard = co_await std::move(locking);
  const bool current = guard.has_value() && port.attempt_running(owner.attempt_id);
  if (!current) {
    guard.reset();
    auto answering = answer_browser(port, std::move(connection), false, owner.language);
    co_await std::move(answering);
    // A key not kept is ended on the site, so that no live key is left without a holder.
    port.spawn_site_logout(ex, std::move(key), owner.site_url);
    co_return;
  }

  auto storing = store_signin_key(port, key);
  const auto stored = co_await std::move(storing);
  if (!stored) {
    guard.reset();
    auto answering = answer_browser(port, std::move(connection), false, owner.language);
    co_await std::move(answering);
    port.log_line(fmt::format("steam sign-in: key not saved: {}", stored.error()));
    port.end_attempt(owner.attempt_id, core::SignInProblem::Failed);
    // A key not kept is ended on the site, so that no live key is left without a holder.
    port.spawn_site_logout(ex, std::move(key), owner.site_url);
    co_return;
  }

  const auto now = port.clock().now();
  const bool committed = port.change_sign_in([&](SignInRecord& record) {
    if (!record.attempt || record.attempt_id != owner.attempt_id) {
      return false;
    }
    close_pending_handle(record);
    record.sign_in_problem.reset();
    set_signin_key(record, key, now);
    return true;
  });

  if (committed) {
    guard.reset();
    auto answering = answer_browser(port, std::move(connection), true, owner.language);
    co_await std::move(answering);
    port.log_line("steam sign-in: signed in");
    port.publish();
    spawn_staff_refresh(port, ex);
    auto confirming = confirm_account(port);
    co_await std::move(confirming);
    co_return;
  }

  // Stopped while the file was written: the file goes back to what the record holds now.
  auto held =
      port.with_areas([](const AccountAreas& a) { return clone_optional_text(a.sign_in_key.key); });
  auto restoring = store_signin_key(port, std::move(held));
  const auto restored = co_await std::move(restoring);
  if (!restored) {
    port.log_line(fmt::format("steam sign-in: key file not restored: {}", restored.error()));
  }
  guard.reset();
  auto answering = answer_browser(port, std::move(connection), false, owner.language);
  co_await std::move(answering);
  // A key not kept is ended on the site, so that no live key is left without a holder.
  port.spawn_site_logout(ex, std::move(key), owner.site_url);
}

}  // namespace

asio::awaitable<void> signin_flow(SignInAttempt attempt) {
  const AccountPort port = attempt.coordinator;
  const auto id = attempt.attempt_id;

  auto waiting = wait_for_browser(port, std::move(attempt.listener), attempt.state, attempt.stop,
                                  attempt.limits);
  auto wait = co_await std::move(waiting);
  switch (wait.kind) {
    case BrowserWait::Kind::Stopped:
      co_return;
    case BrowserWait::Kind::TimedOut:
      port.log_line(kNotBackInTimeLine);
      port.expire_attempt(id);
      co_return;
    case BrowserWait::Kind::Failed:
      port.log_line(fmt::format("steam sign-in: port failed: {}", wait.error));
      port.end_attempt(id, core::SignInProblem::Failed);
      co_return;
    case BrowserWait::Kind::Came:
      break;
  }

  auto code = core::parse_callback_query(wait.connection->query(), attempt.state);
  if (!code) {
    auto answering = answer_browser(port, std::move(wait.connection), false, attempt.language);
    co_await std::move(answering);
    port.log_line(fmt::format("steam sign-in: failed, {}", refusal_text(code.error())));
    port.end_attempt(id, code.error() == core::CallbackRefusal::Denied
                             ? core::SignInProblem::Denied
                             : core::SignInProblem::Failed);
    co_return;
  }

  if (!port.attempt_running(id)) {
    auto answering = answer_browser(port, std::move(wait.connection), false, attempt.language);
    co_await std::move(answering);
    port.log_line(kAlreadyStoppedLine);
    co_return;
  }

  auto exchanging = exchange_code(port, attempt.site_url, attempt.code_verifier, std::move(*code));
  auto key = co_await std::move(exchanging);
  if (!key) {
    auto answering = answer_browser(port, std::move(wait.connection), false, attempt.language);
    co_await std::move(answering);
    port.log_line(fmt::format("steam sign-in: code not exchanged: {}", key.error()));
    port.end_attempt(id, core::SignInProblem::Failed);
    co_return;
  }

  KeyOwner owner{attempt.attempt_id, attempt.language, attempt.site_url};
  auto keeping = keep_key(port, std::move(owner), std::move(wait.connection), key->text());
  co_await std::move(keeping);
}

void spawn_signin_flow(const asio::any_io_executor& ex, SignInAttempt attempt) {
  auto log = attempt.coordinator.fault_log();
  async::spawn(ex, signin_flow(std::move(attempt)), "steam sign-in", std::move(log));
}

}  // namespace kovra::runtime
