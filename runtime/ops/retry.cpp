/*
 * Runs blocking jobs under the retry loop with their values boxed. Both routines wrap a job into
 * an attempt function, pass it to retry_attempts with the environment's clock, and return the
 * boxed outcome, which the header's templates unbox. They differ in ownership: repeatable work
 * keeps its job between attempts, a side effect gives it away.
 */
#include "runtime/ops/retry.h"

namespace kovra::runtime {

std::string_view to_string(RetryStatus status) {
  switch (status) {
    case RetryStatus::Ok:
      return "Ok";
    case RetryStatus::Failed:
      return "Failed";
    case RetryStatus::TimedOut:
      return "TimedOut";
    case RetryStatus::Cancelled:
      return "Cancelled";
  }
  return "?";
}

namespace detail {

namespace {

// One attempt of a blocking operation: a new job on the pool.
asio::awaitable<std::expected<async::BoxedValue, std::string>> blocking_attempt(
    async::BlockingPool& pool, async::BoxedJob job) {
  return async::run_boxed_job(pool, std::move(job));
}

}  // namespace

asio::awaitable<RetryOutcome<async::BoxedValue, std::string>> retry_bound_job(async::AsyncEnv env,
                                                                              RetryPolicy policy,
                                                                              CancelSignal cancel,
                                                                              BoundJob job) {
  // The lambda is not mutable, so its job stays const and each call copies it; a job that moves
  // from its captures still leaves the next attempt intact.
  auto attempt = [&pool = env.pool, job = std::move(job)] { return blocking_attempt(pool, job); };
  auto outcome = co_await retry_attempts<async::BoxedValue, std::string>(
      env.clock, policy, std::move(cancel), std::move(attempt));
  co_return outcome;
}

asio::awaitable<RetryOutcome<async::BoxedValue, std::string>> run_bound_action(
    async::AsyncEnv env, async::BoxedJob job) {
  auto attempt = [&pool = env.pool, once = std::optional(std::move(job))]() mutable {
    // Single shot: this runs once, and the job moves into it.
    return blocking_attempt(pool, std::move(*std::exchange(once, std::nullopt)));
  };
  // kSideEffectPolicy sets single_shot, so effective_attempts gives 1; a second call would
  // dereference the emptied optional.
  auto outcome = co_await retry_attempts<async::BoxedValue, std::string>(
      env.clock, kSideEffectPolicy, async::new_cancel_signal(), std::move(attempt));
  co_return outcome;
}

}  // namespace detail

}  // namespace kovra::runtime
