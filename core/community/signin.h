#pragma once

// The pure pieces of signing in to the community site with the Steam account (an authorization
// code with a proof key, RFC 7636 S256): the site's addresses, the proof-key texts, the token
// request, the callback query, the readers of the site's answers, the sign-in key, avatar hosts,
// the choice of Steam's login user and the account the screen shows.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/community/site_answer.h"
#include "core/json/json.h"
#include "core/snapshot/community.h"

namespace kovra::core {

// The site's base address: an "https://" address ending with "/", trimmed. None for anything
// with a query, fragment, user information, white space or control character, or over 256 bytes.
[[nodiscard]] std::optional<std::string> parse_site_base_url(std::string_view text);

// Each takes the base address, which ends with "/". The state and challenge are base64url and go
// into the query as they are.
[[nodiscard]] std::string signin_start_path(std::string_view base, std::uint16_t port,
                                            std::string_view state, std::string_view challenge);
[[nodiscard]] std::string signin_token_path(std::string_view base);
[[nodiscard]] std::string auth_me_path(std::string_view base);
[[nodiscard]] std::string signin_logout_path(std::string_view base);

// RFC 4648 base64url without "=" fill.
[[nodiscard]] std::string base64url_encode(std::string_view bytes);

// The state or the code verifier of one attempt: 43 characters made from 32 random bytes.
[[nodiscard]] std::string signin_random_text(const std::array<unsigned char, 32>& random);

// base64url of the SHA-256 of the verifier.
[[nodiscard]] std::string pkce_code_challenge(std::string_view verifier);

// {"code":…,"code_verifier":…}, compact.
[[nodiscard]] std::string token_request_body(std::string_view code, std::string_view verifier);

// The query of a request for exactly "/callback" (empty without "?"); none for any other target.
[[nodiscard]] std::optional<std::string_view> callback_query_of(std::string_view target);

// Whether the query carries exactly one "state" piece and it holds `state`; compared in constant
// time.
[[nodiscard]] bool callback_state_matches(std::string_view query, std::string_view state);

// Why a callback does not carry a usable code.
enum class CallbackRefusal : std::uint8_t {
  Denied,          // the player said no on the site
  SiteError,       // the site reported another error
  NotThisAttempt,  // malformed, or its state is not this attempt's
};

inline const auto& describe(json::Tag<CallbackRefusal>) {
  static const auto d = json::enumeration<CallbackRefusal>(
      "a callback refusal", {{CallbackRefusal::Denied, "DENIED"},
                             {CallbackRefusal::SiteError, "SITE_ERROR"},
                             {CallbackRefusal::NotThisAttempt, "NOT_THIS_ATTEMPT"}});
  return d;
}

// The code of a callback query of this attempt.
[[nodiscard]] std::expected<std::string, CallbackRefusal> parse_callback_query(
    std::string_view query, std::string_view state);

// The sign-in key: 32 to 256 ASCII letters, digits, "-" and "_". It is a secret, so it has no
// JSON form, and its log form never shows it.
class SigninKey {
 public:
  [[nodiscard]] const std::string& text() const { return text_; }
  bool operator==(const SigninKey&) const = default;

 private:
  friend std::optional<SigninKey> signin_key_of(std::string_view text);
  explicit SigninKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The key when `text` is one exactly (nothing trimmed).
[[nodiscard]] std::optional<SigninKey> signin_key_of(std::string_view text);

void log_form_append(std::string& out, const SigninKey& key);

// The key of a token answer (status 200, format 1, the key as it stands).
[[nodiscard]] std::optional<SigninKey> read_key_answer(std::uint16_t status, std::string_view body);

// The key kept in "signin.key", white space around it dropped.
[[nodiscard]] std::optional<SigninKey> check_signin_key(std::string_view text);

// The account the site confirms for a key.
struct SiteAccount {
  std::uint64_t steam_id = 0;         // an individual account of the public universe
  std::optional<std::string> name;    // cleaned
  std::optional<std::string> avatar;  // on one of Steam's avatar hosts
  bool operator==(const SiteAccount&) const = default;
};

void log_form_append(std::string& out, const SiteAccount& account);

// The site's answer to "auth/me".
using AccountAnswer = SiteAnswer<SiteAccount>;

[[nodiscard]] AccountAnswer read_signin_answer(std::uint16_t status, std::string_view body);

// 0x0110000100000000 plus an account number from 1 to 4294967295.
[[nodiscard]] bool is_individual_steam_id(std::uint64_t id);

// An avatar address on one of Steam's avatar hosts with a plain path.
[[nodiscard]] bool is_allowed_avatar_url(std::string_view text);

// One of Steam's login users on this computer.
struct LoginUser {
  std::uint64_t steam_id = 0;
  std::optional<std::string> persona_name;  // cleaned
  bool most_recent = false;
  std::uint64_t timestamp = 0;
  bool operator==(const LoginUser&) const = default;
};

// The user Steam is signed in with: the active account when Steam names one, else the one marked
// most recent, else the latest; none when that is not clear.
[[nodiscard]] std::optional<LoginUser> pick_login_user(std::span<const LoginUser> users,
                                                       std::optional<std::uint32_t> active_account);

// The account shown: none while signed out; the site's account, filled from the local one of the
// same id, when the site confirmed one; else the local account as Steam's files give it.
[[nodiscard]] std::optional<SteamAccount> merge_steam_account(
    bool signed_in, const std::optional<SiteAccount>& confirmed,
    const std::optional<std::string>& avatar_data, const std::optional<SteamAccount>& local);

}  // namespace kovra::core
