/*
 * Gives the account code its access to the sign-in record. Each change runs inside with_areas()
 * and reports whether it took effect, and the attempt methods publish only then, after
 * with_areas() has returned. Attempts are addressed by id, so each call names the attempt it
 * means. The site logout runs apart from all this as a spawned task.
 */
#include "runtime/community/account_port.h"

#include "core/community/signin.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/sign_in_attempts.h"
#include "runtime/coordinator/state/sign_in_state.h"
#include "runtime/ops/http_request.h"

#include <utility>

namespace kovra::runtime {

namespace {

// The answer is of no use: the key is dropped either way, and a site that missed the call lets the
// key expire on its own.
asio::awaitable<void> site_logout_task(AccountPort port, platform::HttpRequest request) {
  const auto& client = port.context().http();
  if (!client) {
    co_return;
  }
  // Building the request does not wait for it; run_or_cancel() below bounds it by the deadline and
  // the port's cancel signal.
  auto send = http_request(*client, std::move(request), port.cancel());
  auto outcome = co_await async::run_or_cancel(port.clock(), port.cancel(), kSiteLogoutDeadline,
                                               std::move(send));
  (void)outcome;
}

void end_and_publish(const AccountPort& port, std::uint64_t attempt_id,
                     std::optional<core::SignInProblem> problem, core::SignInPhase ending) {
  // Shared by end_attempt() and expire_attempt(), which differ only in the final phase and in
  // whether a problem can be given.
  const bool ended = port.with_areas([&](AccountAreas& a) {
    return end_signin_attempt(a.sign_in_key, attempt_id, problem, ending);
  });
  if (ended) {
    port.publish();
  }
}

}  // namespace

SelectionAreas AccountAreas::selection() const {
  return {.settings = settings,
          .server_list = server_list,
          .game = game,
          .instance_docs = instance_docs,
          .sign_in_key = sign_in_key,
          .played_watch = played_watch};
}

asio::awaitable<std::optional<async::AsyncMutex::Guard>> AccountPort::lock_signin() const {
  return coordinator().signin_lock.lock();
}

bool AccountPort::change_sign_in(const std::function<bool(SignInRecord&)>& change) const {
  return with_areas([&](AccountAreas& a) {
    // A false return skips the selection update, so `change` must return true whenever it altered
    // the record. Both steps share one with_areas() call, so the selection follows before other
    // code can enter the areas. Nothing is published here.
    if (!change(a.sign_in_key)) {
      return false;
    }
    follow_selection(selection_followers(coordinator()), a.selection());
    return true;
  });
}

bool AccountPort::attempt_running(std::uint64_t attempt_id) const {
  return with_areas(
      [&](const AccountAreas& a) { return signin_attempt_running(a.sign_in_key, attempt_id); });
}

// False tells the caller that the attempt no longer runs and its remaining steps should stop;
// nothing is published then.
bool AccountPort::reach_attempt_phase(std::uint64_t attempt_id, core::SignInPhase phase) const {
  const bool running = with_areas(
      [&](AccountAreas& a) { return reach_signin_phase(a.sign_in_key, attempt_id, phase); });
  if (running) {
    publish();
  }
  return running;
}

void AccountPort::end_attempt(std::uint64_t attempt_id,
                              std::optional<core::SignInProblem> problem) const {
  end_and_publish(*this, attempt_id, problem, core::SignInPhase::Ended);
}

void AccountPort::expire_attempt(std::uint64_t attempt_id) const {
  end_and_publish(*this, attempt_id, std::nullopt, core::SignInPhase::Expired);
}

// The task gets its own copy of the port and owns the request with the moved key, so it can
// outlive both this object and the caller's sign-in record.
void AccountPort::spawn_site_logout(const asio::any_io_executor& ex, std::string key,
                                    std::string_view site_base) const {
  platform::HttpRequest request{.url = core::signin_logout_path(site_base),
                                .post = true,
                                .key = std::move(key),
                                .body = std::nullopt,
                                .limit = kSiteLogoutLimit};
  // Nothing waits for the logout, so nothing could act on its failure either.
  async::spawn(ex, site_logout_task(*this, std::move(request)), "steam sign-in: site logout",
               fault_log());
}

}  // namespace kovra::runtime
