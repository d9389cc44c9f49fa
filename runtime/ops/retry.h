#pragma once

// Deadline-bound operations. An operation is an attempt function (repeatable work), a RetryPolicy
// fixed for its call site and a cancel signal. retry_with_policy runs attempts one after another
// under one overall limit, pauses after a failed attempt while attempts remain, and ends at once
// when the signal is raised. Blocking attempts are jobs on the blocking pool; a job that outlives
// its operation is not interrupted, and its result is dropped. The routine has no words of its own:
// the caller turns the outcome into its texts.

#include "runtime/async/async_env.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/cancel_signal.h"
#include "runtime/async/clock.h"
#include "runtime/async/race.h"

#include <asio/awaitable.hpp>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace kovra::runtime {

using async::CancelSignal;

struct RetryPolicy {
  // The limit of the whole operation: every attempt, every pause and the time a job waits for a
  // thread of the pool, counted from the start of the operation.
  std::chrono::nanoseconds timeout{};
  // The pause between a failed attempt and the next one.
  std::chrono::nanoseconds delay{};
  std::uint32_t attempts = 1;
  // The work has a side effect and must never be repeated: exactly one attempt.
  bool single_shot = false;

  bool operator==(const RetryPolicy&) const = default;
};

// 1 for a single-shot policy; otherwise `attempts`, and 1 when that is 0.
[[nodiscard]] constexpr std::uint32_t effective_attempts(const RetryPolicy& policy) {
  if (policy.single_shot || policy.attempts == 0) {
    return 1;
  }
  return policy.attempts;
}

using namespace std::chrono_literals;

// Reads of files, the registry and the process list, writes of the launcher's own files, and
// preparations (random bytes, a local listening port, the download helper's start).
inline constexpr RetryPolicy kReadPolicy{10s, 0s, 1, false};
// The scan of one mod's files.
inline constexpr RetryPolicy kModScanPolicy{60s, 0s, 1, false};
// Side effects: starting Steam or the game, steam:// actions, shutting Steam down, opening an
// address or a file.
inline constexpr RetryPolicy kSideEffectPolicy{20s, 0s, 1, true};
// Workshop item details from the Steam Web API.
inline constexpr RetryPolicy kWorkshopDetailsPolicy{10s, 1s, 2, false};
// Game-server queries (server rules, server info).
inline constexpr RetryPolicy kServerQueryPolicy{5s, 0s, 1, false};
// Documents from the data host.
inline constexpr RetryPolicy kDocumentPolicy{30s, 2s, 2, false};

// The words callers use for outcomes without a value of their own.
inline constexpr std::string_view kTimedOutText = "timed out";
inline constexpr std::string_view kCancelledText = "cancelled";

enum class RetryStatus { Ok, Failed, TimedOut, Cancelled };
[[nodiscard]] std::string_view to_string(RetryStatus status);
inline std::ostream& operator<<(std::ostream& os, RetryStatus status) {
  return os << to_string(status);
}

// Why an operation gave no value: its job failed, its limit passed, or it was cancelled. The kind
// travels with the text, so a caller never words a failure as a time-out.
enum class FailureKind : std::uint8_t { Failed, TimedOut, Cancelled };

struct OpFailure {
  FailureKind kind = FailureKind::Failed;
  // The last attempt's error for Failed; "timed out" and "cancelled" for the others.
  std::string text;

  [[nodiscard]] static OpFailure failed(std::string error) {
    return {FailureKind::Failed, std::move(error)};
  }
  [[nodiscard]] static OpFailure timed_out() {
    return {FailureKind::TimedOut, std::string(kTimedOutText)};
  }
  [[nodiscard]] static OpFailure cancelled() {
    return {FailureKind::Cancelled, std::string(kCancelledText)};
  }
  bool operator==(const OpFailure&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const OpFailure& failure) {
  return os << failure.text;
}

// An operation's value, or why it has none.
template <class T>
using OpResult = std::expected<T, OpFailure>;

template <class T, class E = std::string>
class RetryOutcome {
 public:
  static RetryOutcome ok(T value) { return RetryOutcome(std::in_place_index<0>, std::move(value)); }
  static RetryOutcome failed(E error) {
    return RetryOutcome(std::in_place_index<1>, std::move(error));
  }
  static RetryOutcome timed_out() { return RetryOutcome(std::in_place_index<2>); }
  static RetryOutcome cancelled() { return RetryOutcome(std::in_place_index<3>); }

  [[nodiscard]] RetryStatus status() const { return static_cast<RetryStatus>(v_.index()); }
  [[nodiscard]] bool is_ok() const { return v_.index() == 0; }
  [[nodiscard]] T& value() { return std::get<0>(v_); }
  [[nodiscard]] const T& value() const { return std::get<0>(v_); }
  // The error of the last attempt, for Failed.
  [[nodiscard]] const E& error() const { return std::get<1>(v_); }

  bool operator==(const RetryOutcome&) const = default;

 private:
  // Tagged, so that copying an outcome never lands here.
  template <std::size_t I, class... A>
  explicit RetryOutcome(std::in_place_index_t<I> tag, A&&... a) : v_(tag, std::forward<A>(a)...) {}
  std::variant<T, E, std::monostate, std::monostate> v_;
};

// The value, or the failure with its kind.
template <class T>
[[nodiscard]] OpResult<T> to_result(RetryOutcome<T, std::string> outcome) {
  switch (outcome.status()) {
    case RetryStatus::Ok:
      return std::move(outcome.value());
    case RetryStatus::Failed:
      return std::unexpected(OpFailure::failed(outcome.error()));
    case RetryStatus::TimedOut:
      return std::unexpected(OpFailure::timed_out());
    case RetryStatus::Cancelled:
      break;
  }
  return std::unexpected(OpFailure::cancelled());
}

// What every caller of run_blocking_action reports for an outcome without a value: the failure's
// own text, and "timed out" for both TimedOut and Cancelled. None for Ok.
template <class T>
[[nodiscard]] std::optional<std::string> action_failure_text(
    const RetryOutcome<T, std::string>& outcome) {
  switch (outcome.status()) {
    case RetryStatus::Ok:
      return std::nullopt;
    case RetryStatus::Failed:
      return outcome.error();
    case RetryStatus::TimedOut:
    case RetryStatus::Cancelled:
      break;
  }
  return std::string(kTimedOutText);
}

namespace detail {
template <class X>
struct ExpectedParts;
template <class V, class E>
struct ExpectedParts<std::expected<V, E>> {
  using value_type = V;
  using error_type = E;
};
template <class F>
using AttemptResult = typename std::invoke_result_t<F&>::value_type;
}  // namespace detail

// An attempt whose type is erased: the routines below are compiled once for each value type, not
// once for each call site's lambda (runtime/ops/retry_instances.cpp compiles the common ones).
template <class V, class E>
using AttemptFunction = std::move_only_function<asio::awaitable<std::expected<V, E>>()>;

// Runs attempts until one succeeds, the attempts are spent, the limit passes or `cancel` is raised.
// `attempt` is called once for each attempt and gives an asio::awaitable<std::expected<V, E>>; that
// awaitable must own what it uses, since an abandoned attempt may end after the routine returned.
//
// Each time the routine wakes it looks, in this order, at the cancel signal, at the attempt (or the
// pause) and at the limit: a signal raised when a job ends gives Cancelled, and a job that ended
// when the limit passed still counts. No attempt starts once the limit has passed.
template <class V, class E>
asio::awaitable<RetryOutcome<V, E>> retry_attempts(async::Clock& clock, RetryPolicy policy,
                                                   CancelSignal cancel,
                                                   AttemptFunction<V, E> attempt) {
  using Result = std::expected<V, E>;
  using Outcome = RetryOutcome<V, E>;

  const auto deadline = clock.deadline_after(policy.timeout);
  const std::uint32_t max_attempts = effective_attempts(policy);
  const auto ex = co_await asio::this_coro::executor;
  const auto outside = co_await asio::this_coro::cancellation_state;
  const auto cancelled = [&] {
    return cancel.raised() || async::detail::cancelled_from_outside(outside);
  };
  std::uint32_t started = 0;

  for (;;) {
    if (cancelled()) {
      co_return Outcome::cancelled();
    }
    ++started;
    auto child = async::detail::Child<Result>::start(ex, attempt());
    for (;;) {
      if (cancelled()) {
        child->abandon();
        co_return Outcome::cancelled();
      }
      if (child->done()) {
        break;
      }
      if (clock.now() >= deadline) {
        child->abandon();
        co_return Outcome::timed_out();
      }
      co_await async::detail::first_of(cancel.wait(), child->wait_done(),
                                       clock.sleep_until(deadline));
    }

    Result result = child->take();
    if (result) {
      co_return Outcome::ok(std::move(*result));
    }
    if (started >= max_attempts) {
      co_return Outcome::failed(std::move(result.error()));
    }

    // The pause, measured from the failure. Its error is dropped when the next attempt starts.
    const auto resume_at = clock.deadline_after(policy.delay);
    for (;;) {
      if (cancelled()) {
        co_return Outcome::cancelled();
      }
      if (clock.now() >= deadline) {
        co_return Outcome::timed_out();
      }
      if (clock.now() >= resume_at) {
        break;
      }
      co_await async::detail::first_of(cancel.wait(),
                                       clock.sleep_until(std::min(resume_at, deadline)));
    }
  }
}

// retry_attempts for any attempt callable.
template <class AttemptFn>
asio::awaitable<
    RetryOutcome<typename detail::ExpectedParts<detail::AttemptResult<AttemptFn>>::value_type,
                 typename detail::ExpectedParts<detail::AttemptResult<AttemptFn>>::error_type>>
retry_with_policy(async::Clock& clock, RetryPolicy policy, CancelSignal cancel, AttemptFn attempt) {
  using Parts = detail::ExpectedParts<detail::AttemptResult<AttemptFn>>;
  using V = typename Parts::value_type;
  using E = typename Parts::error_type;
  return retry_attempts<V, E>(clock, policy, std::move(cancel),
                              AttemptFunction<V, E>(std::move(attempt)));
}

namespace detail {

// What a blocking job gives: std::expected<V, std::string>, with std::expected<void, std::string>
// read as a value of std::monostate.
template <class X>
struct JobExpected;
template <class V>
struct JobExpected<std::expected<V, std::string>> {
  using value_type = V;
  static std::expected<V, std::string> convert(std::expected<V, std::string> r) { return r; }
};
template <>
struct JobExpected<std::expected<void, std::string>> {
  using value_type = std::monostate;
  static std::expected<std::monostate, std::string> convert(std::expected<void, std::string> r) {
    if (!r) {
      return std::unexpected(std::move(r.error()));
    }
    return std::monostate{};
  }
};

template <class Ctx, class Job>
using BlockingValue = typename JobExpected<std::invoke_result_t<Job&, Ctx&>>::value_type;

// A blocking job bound to its context, its value boxed; copied for each attempt.
using BoundJob = std::function<std::expected<async::BoxedValue, std::string>()>;

// Binds `job` to its own reference to the context (which so outlives an abandoned job), its value
// boxed.
template <class Ctx, class Job>
auto bind_job(std::shared_ptr<Ctx> ctx, Job job) {
  using Conv = JobExpected<std::invoke_result_t<Job&, Ctx&>>;
  using V = BlockingValue<Ctx, Job>;
  return [ctx = std::move(ctx),
          job = std::move(job)]() mutable -> std::expected<async::BoxedValue, std::string> {
    auto r = Conv::convert(job(*ctx));
    if (!r) {
      return std::unexpected(std::move(r.error()));
    }
    return std::make_shared<V>(std::move(*r));
  };
}

// The routines of the blocking helpers below, on boxed values: compiled once, in retry.cpp.
// Attempts of `job` under `policy` and `cancel`, each on a copy of the job.
asio::awaitable<RetryOutcome<async::BoxedValue, std::string>> retry_bound_job(async::AsyncEnv env,
                                                                              RetryPolicy policy,
                                                                              CancelSignal cancel,
                                                                              BoundJob job);
// The side-effect policy, a cancel signal of its own, one attempt that takes the job.
asio::awaitable<RetryOutcome<async::BoxedValue, std::string>> run_bound_action(async::AsyncEnv env,
                                                                               async::BoxedJob job);

template <class V>
RetryOutcome<V, std::string> unbox_outcome(RetryOutcome<async::BoxedValue, std::string> outcome) {
  switch (outcome.status()) {
    case RetryStatus::Ok:
      return RetryOutcome<V, std::string>::ok(async::unbox<V>(outcome.value()));
    case RetryStatus::Failed:
      return RetryOutcome<V, std::string>::failed(outcome.error());
    case RetryStatus::TimedOut:
      return RetryOutcome<V, std::string>::timed_out();
    case RetryStatus::Cancelled:
      break;
  }
  return RetryOutcome<V, std::string>::cancelled();
}

}  // namespace detail

// The helper of blocking reads, writes of the launcher's own files and preparations. `job(ctx)`
// runs on the blocking pool and gives std::expected<V, std::string>; it is called once for each
// attempt, on a copy. A cancel signal of the call's own, which nothing raises, watches the routine
// (an enclosing race can still cancel it). The value, or the failure with its kind: the caller
// chooses its own words, "timed out" only for a limit that passed.
template <class Ctx, class Job>
asio::awaitable<OpResult<detail::BlockingValue<Ctx, Job>>> run_blocking(async::AsyncEnv env,
                                                                        RetryPolicy policy,
                                                                        std::shared_ptr<Ctx> ctx,
                                                                        Job job) {
  using V = detail::BlockingValue<Ctx, Job>;
  auto outcome = co_await detail::retry_bound_job(env, policy, async::new_cancel_signal(),
                                                  detail::bind_job(std::move(ctx), std::move(job)));
  co_return to_result(detail::unbox_outcome<V>(std::move(outcome)));
}

// run_blocking under the caller's cancel signal, with the outcome handed on as it is: a job that
// failed stays apart from one that ran out of time, and the last attempt's error is kept.
template <class Ctx, class Job>
asio::awaitable<RetryOutcome<detail::BlockingValue<Ctx, Job>, std::string>> run_blocking_outcome(
    async::AsyncEnv env, RetryPolicy policy, CancelSignal cancel, std::shared_ptr<Ctx> ctx,
    Job job) {
  using V = detail::BlockingValue<Ctx, Job>;
  auto outcome = co_await detail::retry_bound_job(env, policy, std::move(cancel),
                                                  detail::bind_job(std::move(ctx), std::move(job)));
  co_return detail::unbox_outcome<V>(std::move(outcome));
}

// The helper of side effects (starting Steam, steam:// actions, shutting Steam down, opening an
// address or a file): the side-effect policy, a cancel signal of its own, and a job that runs at
// most once. Failed keeps the job's error text or the pool's text for a job that ended abnormally.
template <class Ctx, class Job>
asio::awaitable<RetryOutcome<detail::BlockingValue<Ctx, Job>, std::string>> run_blocking_action(
    async::AsyncEnv env, std::shared_ptr<Ctx> ctx, Job job) {
  using V = detail::BlockingValue<Ctx, Job>;
  auto outcome =
      co_await detail::run_bound_action(env, detail::bind_job(std::move(ctx), std::move(job)));
  co_return detail::unbox_outcome<V>(std::move(outcome));
}

}  // namespace kovra::runtime
