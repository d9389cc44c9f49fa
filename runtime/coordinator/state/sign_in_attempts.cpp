#include "runtime/coordinator/state/sign_in_attempts.h"

#include "core/community/signin.h"
#include "runtime/async/spawn.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/coordinator/state/sign_in_state.h"
#include "runtime/ops/http_request.h"

#include <memory>
#include <utility>

namespace kovra::runtime {

namespace {

// The answer is of no use: the key is dropped either way, and a site that missed the call lets the
// key expire on its own.
asio::awaitable<void> site_logout_task(std::shared_ptr<Coordinator> coordinator,
                                       platform::HttpRequest request) {
  const auto& client = coordinator->context().http();
  if (!client) {
    co_return;
  }
  auto send = http_request(*client, std::move(request), coordinator->cancel);
  auto outcome = co_await async::run_or_cancel(coordinator->clock(), coordinator->cancel,
                                               kSiteLogoutDeadline, std::move(send));
  (void)outcome;
}

}  // namespace

bool signin_attempt_running(Coordinator& coordinator, std::uint64_t attempt_id) {
  return coordinator.with_state([&](const CoordinatorState& state) {
    const auto& record = state.community.sign_in_key;
    return record.attempt && record.attempt_id == attempt_id &&
           !record.attempt->closed.load(std::memory_order_acquire);
  });
}

void end_signin_attempt(Coordinator& coordinator, std::uint64_t attempt_id,
                        std::optional<core::SignInProblem> problem) {
  const bool ended = coordinator.with_state([&](CoordinatorState& state) {
    auto& record = state.community.sign_in_key;
    if (!record.attempt || record.attempt_id != attempt_id) {
      return false;
    }
    record.attempt.reset();
    record.sign_in_problem = problem;
    return true;
  });
  if (ended) {
    publish_snapshot(coordinator);
  }
}

void close_pending_handle(SignInRecord& record) {
  if (auto attempt = std::exchange(record.attempt, nullptr)) {
    attempt->closed.store(true, std::memory_order_release);
  }
}

void spawn_site_logout(const std::shared_ptr<Coordinator>& coordinator,
                       const asio::any_io_executor& ex, std::string key,
                       std::string_view site_base) {
  platform::HttpRequest request{.url = core::signin_logout_path(site_base),
                                .post = true,
                                .key = std::move(key),
                                .body = std::nullopt,
                                .limit = kSiteLogoutLimit};
  // Nothing waits for the logout, so nothing could act on its failure either.
  async::spawn(ex, site_logout_task(coordinator, std::move(request)), "steam sign-in: site logout",
               fault_log(*coordinator));
}

}  // namespace kovra::runtime
