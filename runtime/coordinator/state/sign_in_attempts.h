#pragma once

// The one sign-in attempt at the community site that may be under way: shared between the flow that
// runs it and the coordinator state, which holds it with its id and the last attempt's problem.

#include "core/snapshot/community.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

struct SignInRecord;

struct SigninAttempt {
  // Set when the attempt was closed from outside (sign-out, a new attempt); the attempt's task
  // then ends without storing anything.
  std::atomic<bool> closed = false;
};

// Whether the attempt with this id is still the current one and not closed. The caller holds the
// state lock.
[[nodiscard]] bool signin_attempt_running(const SignInRecord& record, std::uint64_t attempt_id);

// Moves the running attempt with this id on to `phase` (one of the phases of a running attempt);
// whether it still runs. The caller holds the state lock.
[[nodiscard]] bool reach_signin_phase(SignInRecord& record, std::uint64_t attempt_id,
                                      core::SignInPhase phase);

// Ends the attempt with this id as `ending` says (expired, or ended) and records its problem (none
// after a success); whether it ended. An attempt that is no longer the current one changes nothing,
// so a late attempt never overwrites the problem of a newer one. The caller holds the state lock.
[[nodiscard]] bool end_signin_attempt(SignInRecord& record, std::uint64_t attempt_id,
                                      std::optional<core::SignInProblem> problem,
                                      core::SignInPhase ending);

// Takes the attempt out of the record, marks it closed and its phase ended. The caller holds the
// state lock.
void close_pending_handle(SignInRecord& record);

// Answer limit and deadline of the request that ends a key on the site.
inline constexpr std::uint64_t kSiteLogoutLimit = 16384;
inline constexpr auto kSiteLogoutDeadline = std::chrono::seconds(10);

}  // namespace kovra::runtime
