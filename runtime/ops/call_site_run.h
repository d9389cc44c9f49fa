#pragma once

// The two ways a call site of the table runs its blocking work: through run_blocking under a
// cancel signal of the call's own (the caller sees the value or the failure with its kind), or
// under the coordinator's signal with the last attempt's error kept (the network reads).

#include "platform/context/context.h"
#include "runtime/async/async_env.h"
#include "runtime/async/mutex.h"
#include "runtime/ops/call_sites.h"
#include "runtime/ops/retry.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace kovra::runtime {

using ContextRef = std::shared_ptr<const platform::PlatformContext>;
// A file lock that a job on the pool takes: it lives as long as the job, which may outlast the
// call that gave up waiting for it. Its holder's lock, shared with the holder's lifetime.
using LockRef = std::shared_ptr<async::Mutex>;

// What a blocking job of the platform gives.
template <class Job>
using JobValueOf = detail::BlockingValue<const platform::PlatformContext, Job>;

// A platform result with the error's display text in place of the error: the operation and the
// path in front of the system's words when the platform named them.
template <class T>
[[nodiscard]] std::expected<T, std::string> with_error_text(
    std::expected<T, platform::PlatformError> r) {
  if (!r) {
    return std::unexpected(r.error().describe());
  }
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

// A read, write or preparation of the table: the job's value, or the failure with its kind (a
// failed job, the limit, a cancelled call). `site` must have a policy.
template <class Job>
[[nodiscard]] asio::awaitable<OpResult<JobValueOf<Job>>> run_site(async::AsyncEnv env,
                                                                  const CallSite& site,
                                                                  ContextRef ctx, Job job) {
  return run_blocking(env, *site.policy, std::move(ctx), std::move(job));
}

// A blocking read under the coordinator's signal that keeps the last attempt's error text.
template <class Job>
[[nodiscard]] asio::awaitable<RetryOutcome<JobValueOf<Job>, std::string>> run_site_until_cancelled(
    async::AsyncEnv env, const CallSite& site, CancelSignal cancel, ContextRef ctx, Job job) {
  return run_blocking_outcome(env, *site.policy, std::move(cancel), std::move(ctx), std::move(job));
}

}  // namespace kovra::runtime
