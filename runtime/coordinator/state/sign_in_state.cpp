/*
 * Builds the sign-in record at start and derives from it the key and account that other code
 * reads. init_signin stores its key through set_signin_key, so the counter, the account data and
 * the confirmation time change together with the key.
 */
#include "runtime/coordinator/state/sign_in_state.h"

#include "platform/context/machine_handle.h"
#include "platform/storage/files.h"

namespace kovra::runtime {

SignInRecord init_signin(bool site_configured, const platform::PlatformContext& context,
                         async::Clock::time_point now) {
  std::optional<std::string> key;
  if (site_configured) {
    if (auto stored = platform::read_signin_key(context)) {
      if (*stored) {
        key = (*stored)->text();
      }
    } else {
      context.log_line(
          platform::file_failure_line("steam sign-in: key file not read", stored.error()));
    }
  }
  SignInRecord record;
  record.sign_in_available = site_configured;
  // Called even without a key, so a new record starts with counter 1, not 0.
  set_signin_key(record, std::move(key), now);
  return record;
}

void set_signin_key(SignInRecord& record, std::optional<std::string> key,
                    async::Clock::time_point now) {
  record.key = std::move(key);
  // Goes up also when the same key is set again or the key is removed, so a counter handed out
  // earlier by current_signin_key no longer matches.
  ++record.sign_in_counter;
  record.site_account.reset();
  record.account.reset();
  record.confirm_failure_reported = false;
  // Asks record.key, not the parameter: an optional that was moved from still reports a value.
  record.confirm_due = record.key ? std::optional(now) : std::nullopt;
}

std::optional<CurrentSigninKey> current_signin_key(const SignInRecord& record) {
  if (!record.key) {
    return std::nullopt;
  }
  return CurrentSigninKey{.key = *record.key, .counter = record.sign_in_counter};
}

std::optional<core::SteamAccount> signin_account_view(
    const SignInRecord& record, const std::optional<core::SteamAccount>& local) {
  const bool signed_in = record.key.has_value();
  // A site account counts only together with a key.
  const auto confirmed = signed_in ? record.site_account : std::nullopt;
  const auto avatar =
      record.account ? std::optional<std::string>(record.account->second) : std::nullopt;
  return core::merge_steam_account(signed_in, confirmed, avatar, local);
}

std::optional<std::string> clone_optional_text(const std::optional<std::string>& text) {
  return text;
}

}  // namespace kovra::runtime
