#include "runtime/community/account_port.h"

#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/coordinator/state/sign_in_attempts.h"
#include "runtime/coordinator/state/sign_in_state.h"

#include <utility>

namespace kovra::runtime {

asio::awaitable<std::optional<async::AsyncMutex::Guard>> AccountPort::lock_signin() const {
  return coordinator().signin_lock.lock();
}

bool AccountPort::change_sign_in(const std::function<bool(SignInRecord&)>& change) const {
  Coordinator& c = coordinator();
  return c.with_state([&](CoordinatorState& s) {
    if (!change(s.community.sign_in_key)) {
      return false;
    }
    follow_selection(selection_followers(c), SelectionAreas::of(s));
    return true;
  });
}

bool AccountPort::attempt_running(std::uint64_t attempt_id) const {
  return signin_attempt_running(coordinator(), attempt_id);
}

void AccountPort::end_attempt(std::uint64_t attempt_id,
                              std::optional<core::SignInProblem> problem) const {
  end_signin_attempt(coordinator(), attempt_id, problem);
}

void AccountPort::spawn_site_logout(const asio::any_io_executor& ex, std::string key,
                                    std::string_view site_base) const {
  runtime::spawn_site_logout(shared(), ex, std::move(key), site_base);
}

}  // namespace kovra::runtime
