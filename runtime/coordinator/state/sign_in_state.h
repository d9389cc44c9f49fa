#pragma once

// The community-site key, the account data that goes with it and the sign-in attempt, as one record
// of the coordinator state. Every operation here runs with the state lock held by its caller.

#include "core/community/signin.h"
#include "core/snapshot/community.h"
#include "platform/context/context.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/state/sign_in_attempts.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kovra::runtime {

struct SignInRecord {
  std::optional<std::string> key;  // present: signed in
  // The confirmed account's avatar as last fetched: its address and the image as a data address.
  std::optional<std::pair<std::string, std::string>> account;
  std::optional<core::SiteAccount> site_account;
  // Absent while a confirmation runs (so a second pass ends at once) and while signed out.
  std::optional<async::Clock::time_point> confirm_due;
  // Raised at every change of the key: lists fetched with a key are kept per value.
  std::uint64_t sign_in_counter = 0;
  std::uint64_t attempt_id = 0;
  std::shared_ptr<SigninAttempt> attempt;
  // Where the attempt `attempt_id` stands or how it ended; absent before the first.
  std::optional<core::SignInPhase> attempt_phase;
  bool sign_in_available = false;  // a site is configured
  // The confirmation's failure line was logged since its last success or the last key change.
  bool confirm_failure_reported = false;
  std::optional<core::SignInProblem> sign_in_problem;
};

// The record at start: the stored key when a site is configured and "signin.key" holds one; the
// file is not touched without a site. A key file that cannot be read is logged and signs out.
[[nodiscard]] SignInRecord init_signin(bool site_configured,
                                       const platform::PlatformContext& context,
                                       async::Clock::time_point now);

// Replaces the key; forgets the account data and the confirmation's failure line; the account is
// due for confirmation at `now` when a key is present. The attempt and its problem stay.
void set_signin_key(SignInRecord& record, std::optional<std::string> key,
                    async::Clock::time_point now);

struct CurrentSigninKey {
  std::string key;
  std::uint64_t counter = 0;
};
[[nodiscard]] std::optional<CurrentSigninKey> current_signin_key(const SignInRecord& record);

// The account the snapshot shows, from the site's view and Steam's local account.
[[nodiscard]] std::optional<core::SteamAccount> signin_account_view(
    const SignInRecord& record, const std::optional<core::SteamAccount>& local);

[[nodiscard]] std::optional<std::string> clone_optional_text(
    const std::optional<std::string>& text);

}  // namespace kovra::runtime
