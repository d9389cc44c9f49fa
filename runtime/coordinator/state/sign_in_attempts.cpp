/*
 * Moves a sign-in record through its attempt: phases advance while it runs, then it is ended with
 * a result or closed from outside. The attempt id keeps late calls for an earlier attempt from
 * changing a newer one.
 */
#include "runtime/coordinator/state/sign_in_attempts.h"

#include "runtime/coordinator/state/sign_in_state.h"

#include <utility>

namespace kovra::runtime {

bool signin_attempt_running(const SignInRecord& record, std::uint64_t attempt_id) {
  return record.attempt && record.attempt_id == attempt_id &&
         !record.attempt->closed.load(std::memory_order_acquire);
}

bool reach_signin_phase(SignInRecord& record, std::uint64_t attempt_id, core::SignInPhase phase) {
  if (!signin_attempt_running(record, attempt_id)) {
    return false;
  }
  record.attempt_phase = phase;
  return true;
}

bool end_signin_attempt(SignInRecord& record, std::uint64_t attempt_id,
                        std::optional<core::SignInProblem> problem, core::SignInPhase ending) {
  // Unlike reach_signin_phase, this does not look at the closed flag. The id outlives the attempt,
  // so the pointer is tested too.
  if (!record.attempt || record.attempt_id != attempt_id) {
    return false;
  }
  record.attempt.reset();
  record.attempt_phase = ending;
  record.sign_in_problem = problem;
  return true;
}

void close_pending_handle(SignInRecord& record) {
  // Taking the pointer out first makes a second call do nothing.
  if (auto attempt = std::exchange(record.attempt, nullptr)) {
    attempt->closed.store(true, std::memory_order_release);
    record.attempt_phase = core::SignInPhase::Ended;
  }
}

}  // namespace kovra::runtime
