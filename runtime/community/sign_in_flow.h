#pragma once

// The second half of a sign-in at the community site, after the sign-in command has opened the
// browser: waits for the browser's return on the loopback listener, exchanges the one-time code
// for the site's key, keeps the key, answers the browser with the result page and confirms the
// account. The screen learns the outcome only from the snapshot.
//
// The attempt's secrets (state, verifier, code, key) never reach a log line, a failure text or the
// snapshot.

#include "core/records/settings.h"
#include "platform/net/signin_callback.h"
#include "runtime/community/account_port.h"
#include "runtime/coordinator/state/sign_in_attempts.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace kovra::runtime {

// Answer limit and deadline of the code exchange.
inline constexpr std::uint64_t kTokenAnswerLimit = 16384;
inline constexpr auto kTokenExchangeDeadline = std::chrono::seconds(25);

// What the sign-in command hands to the flow; the flow owns it.
struct SignInAttempt {
  std::string state;                             // the random state the browser must bring back
  std::string code_verifier;                     // the proof key whose challenge went to the site
  std::string site_url;                          // the site's base address, ending with "/"
  core::Language language = core::Language::En;  // of the browser's result page
  std::uint64_t attempt_id = 0;                  // the id registered in the sign-in record
  std::uint16_t port = 0;                        // the listener's port
  // Shared with the sign-in record; closed when a new sign-in or a sign-out stops this attempt.
  std::shared_ptr<SigninAttempt> stop;
  // Bound on 127.0.0.1 by the command; closed by the flow when the browser wait ends.
  std::unique_ptr<platform::LoopbackListener> listener;
  // The coordinator, as the sign-in sees it.
  AccountPort coordinator;
  // The callback server's own bounds (tests shorten its times).
  platform::CallbackLimits limits;
};

// The whole flow; ends when the attempt has ended and, after a sign-in, when the first account
// confirmation has ended.
[[nodiscard]] asio::awaitable<void> signin_flow(SignInAttempt attempt);

// Starts the flow as a task of its own.
void spawn_signin_flow(const asio::any_io_executor& ex, SignInAttempt attempt);

}  // namespace kovra::runtime
