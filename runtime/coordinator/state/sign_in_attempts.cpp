#include "runtime/coordinator/state/sign_in_attempts.h"

#include "runtime/coordinator/state/sign_in_state.h"

#include <utility>

namespace kovra::runtime {

bool signin_attempt_running(const SignInRecord& record, std::uint64_t attempt_id) {
  return record.attempt && record.attempt_id == attempt_id &&
         !record.attempt->closed.load(std::memory_order_acquire);
}

bool end_signin_attempt(SignInRecord& record, std::uint64_t attempt_id,
                        std::optional<core::SignInProblem> problem) {
  if (!record.attempt || record.attempt_id != attempt_id) {
    return false;
  }
  record.attempt.reset();
  record.sign_in_problem = problem;
  return true;
}

void close_pending_handle(SignInRecord& record) {
  if (auto attempt = std::exchange(record.attempt, nullptr)) {
    attempt->closed.store(true, std::memory_order_release);
  }
}

}  // namespace kovra::runtime
