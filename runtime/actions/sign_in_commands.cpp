#include "runtime/actions/sign_in_commands.h"

#include "core/community/signin.h"
#include "core/json/log_form.h"
#include "runtime/async/spawn.h"
#include "runtime/async/waits.h"
#include "runtime/community/sign_in_flow.h"
#include "runtime/community/site_requests.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/state/sign_in_attempts.h"
#include "runtime/coordinator/state/sign_in_state.h"
#include "runtime/ops/preparations.h"
#include "runtime/ops/program_starts.h"

#include <fmt/format.h>
#include <asio/this_coro.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kovra::runtime {

using core::Problem;

namespace {

Problem sign_in_failed(std::string detail) {
  return core::action_failed_from_string(core::Action::SignIn, std::move(detail));
}

// A preparation's outcome: its value, or the problem the attempt ends with (no line of its own).
template <class T>
std::expected<T, Problem> prepared(OpResult<T> outcome) {
  if (!outcome) {
    return std::unexpected(sign_in_failed(std::move(outcome.error().text)));
  }
  return std::move(*outcome);
}

// How long the sign-in waits for the browser's opener to say whether it opened the address: as
// long as any opening of an address waits for its handler.
constexpr auto kOpenerAnswerWait = platform::kHandlerAnswerWait;
static_assert(kOpenerAnswerWait == std::chrono::seconds(10), "the line below names it");

constexpr std::string_view kBrowserOpenedLine = "steam sign-in: browser opened";
constexpr std::string_view kNoBrowserLine =
    "steam sign-in: no browser opened, the address is shown to open by hand";
constexpr std::string_view kNoAnswerLine =
    "steam sign-in: the browser's opener has not answered in 10 s, the address is shown to open "
    "by hand";

// What the opener says after the address was shown: logged while the attempt still runs (the
// address stays shown either way; an attempt stopped meanwhile no longer cares).
asio::awaitable<void> hear_late_opener(AccountPort port, std::uint64_t attempt_id,
                                       async::Background<ActionOutcome> opener) {
  auto ending = opener.value();
  const std::optional<ActionOutcome> outcome = co_await std::move(ending);
  if (!outcome || !port.attempt_running(attempt_id)) {
    co_return;
  }
  switch (outcome->status()) {
    case RetryStatus::Ok:
      port.log_line(kBrowserOpenedLine);
      break;
    case RetryStatus::Failed:
      (void)port.action_failed(core::Action::SignIn, outcome->error());
      port.log_line("steam sign-in: no browser opened, the address stays shown to open by hand");
      break;
    case RetryStatus::TimedOut:
    case RetryStatus::Cancelled:
      break;  // nothing more was heard than the line at the wait's end said
  }
}

std::string_view bytes_of(const RandomBytes& random, std::size_t from) {
  return {reinterpret_cast<const char*>(random.data()) + from, 32};
}

// An attempt that did not start: logged, and ended with FAILED unless a newer sign-in or a
// sign-out stopped it meanwhile (then the problem is theirs to show and the answer is null).
SignInAnswer not_started(const AccountPort& port, std::uint64_t attempt_id, Problem problem) {
  port.log_line(fmt::format("steam sign-in: not started: {}", core::log_form(problem)));
  if (!port.attempt_running(attempt_id)) {
    return {};
  }
  port.end_attempt(attempt_id, core::SignInProblem::Failed);
  return std::unexpected(std::move(problem));
}

}  // namespace

asio::awaitable<SignInAnswer> sign_in(AccountPort port, core::Language language) {
  if (!port.config().site_url) {
    co_return std::unexpected(sign_in_failed("no site in this build"));
  }
  const std::string site = *port.config().site_url;
  auto stop = std::make_shared<SigninAttempt>();

  const std::optional<std::uint64_t> attempt_id =
      port.with_areas([&](AccountAreas& a) -> std::optional<std::uint64_t> {
        auto& record = a.sign_in_key;
        if (record.key) {
          return std::nullopt;
        }
        close_pending_handle(record);
        record.attempt_id += 1;
        record.attempt = stop;
        record.attempt_phase = core::SignInPhase::Opening;
        record.sign_in_problem.reset();
        return record.attempt_id;
      });
  if (!attempt_id) {
    co_return std::unexpected(sign_in_failed("already signed in"));
  }
  port.publish();

  auto drawing = retry_fill_random(port.env(), port.platform());
  auto drawn = co_await std::move(drawing);
  auto random = prepared(std::move(drawn));
  if (!random) {
    co_return not_started(port, *attempt_id, std::move(random.error()));
  }
  std::string state = core::base64url_encode(bytes_of(*random, 0));
  std::string verifier = core::base64url_encode(bytes_of(*random, 32));
  random->fill(0);

  auto binding = retry_bind_loopback_listener(port.env(), port.platform());
  auto bound = co_await std::move(binding);
  auto listener = prepared(std::move(bound));
  if (!listener) {
    co_return not_started(port, *attempt_id, std::move(listener.error()));
  }
  const std::uint16_t listening = (*listener)->port();
  std::string start =
      core::signin_start_path(site, listening, state, core::pkce_code_challenge(verifier));

  if (!port.attempt_running(*attempt_id)) {
    co_return SignInAnswer{};  // stopped meanwhile: the listener closes as it goes
  }

  const auto executor = co_await asio::this_coro::executor;
  auto opening = retry_open_https_url_in_sign_in(port.env(), port.platform(), start);
  const auto opener = async::Background<ActionOutcome>::start(executor, std::move(opening));
  auto answering = opener.ended_within(port.clock(), kOpenerAnswerWait);
  const bool answered = co_await std::move(answering);
  std::optional<ActionOutcome> outcome;
  if (answered) {
    auto taken = opener.value();
    outcome = co_await std::move(taken);
    if (!outcome) {
      co_return SignInAnswer{};  // the command itself was cancelled
    }
  }
  // Silent so long, the opener may never say (a handler waiting for a browser that hangs, or one
  // that fails late); or the system answered that it opened nothing (no browser, no program for
  // addresses). The address still works when the player opens it by hand: the attempt waits for
  // it as for a browser.
  const bool by_hand = !outcome || outcome->status() == RetryStatus::Failed;
  std::optional<std::string> handed;
  if (by_hand) {
    if (outcome) {
      (void)port.action_failed(core::Action::SignIn, outcome->error());
    }
    if (!port.reach_attempt_phase(*attempt_id, core::SignInPhase::ByHand)) {
      if (!outcome) {
        opener.abandon();
      }
      co_return SignInAnswer{};  // stopped meanwhile: nothing to open any more
    }
    port.log_line(outcome ? kNoBrowserLine : kNoAnswerLine);
    handed = std::move(start);
    if (!outcome) {
      async::spawn(executor, hear_late_opener(port, *attempt_id, opener),
                   "steam sign-in: late opener", port.fault_log());
    }
  } else {
    ActionResult opened = side_effect_answer(port, core::Action::SignIn, *outcome);
    if (!opened) {
      listener->reset();
      co_return not_started(port, *attempt_id, std::move(opened.error()));
    }
    port.log_line(kBrowserOpenedLine);
    // Stopped meanwhile, the attempt's flow sees it at once.
    (void)port.reach_attempt_phase(*attempt_id, core::SignInPhase::Browser);
  }

  SignInAttempt attempt;
  attempt.state = std::move(state);
  attempt.code_verifier = std::move(verifier);
  attempt.site_url = site;
  attempt.language = language;
  attempt.attempt_id = *attempt_id;
  attempt.port = listening;
  attempt.stop = std::move(stop);
  attempt.listener = std::make_unique<platform::LoopbackListener>(std::move(**listener));
  attempt.coordinator = port;
  spawn_signin_flow(executor, std::move(attempt));
  co_return SignInAnswer{std::move(handed)};
}

asio::awaitable<ActionResult> sign_out(AccountPort port) {
  auto locking = port.lock_signin();
  std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(lock_wait_cancelled());
  }
  const auto now = port.clock().now();
  std::optional<std::string> old_key;
  port.change_sign_in([&](SignInRecord& record) {
    close_pending_handle(record);
    record.sign_in_problem.reset();
    old_key = std::exchange(record.key, std::nullopt);
    set_signin_key(record, std::nullopt, now);
    return true;
  });
  port.publish();

  auto removing = store_signin_key(port, std::nullopt);
  const std::expected<void, std::string> removed = co_await std::move(removing);
  guard.reset();

  const auto& site = port.config().site_url;
  if (old_key && site) {
    SiteRequest request;
    request.address = core::signin_logout_path(*site);
    request.key = std::move(old_key);
    request.post = true;
    request.limit = kSiteLogoutLimit;
    request.deadline = kSiteLogoutDeadline;
    auto sending = site_request(port, std::move(request));
    const std::expected<SiteAnswer, std::string> answer = co_await std::move(sending);
    std::string outcome;
    if (!answer) {
      outcome = "the site not reached: " + answer.error();
    } else if (answer->status == 401 || answer->status == 204) {
      outcome = "ended on the site";
    } else {
      outcome = fmt::format("the site answered HTTP {}", answer->status);
    }
    port.log_line("steam sign-in: signed out, " + outcome);
  }
  if (!removed) {
    co_return std::unexpected(
        core::action_failed_from_string(core::Action::SignOut, removed.error()));
  }
  co_return ActionResult{};
}

}  // namespace kovra::runtime
