/*
 * Supplies the text and number steps of a browser sign-in, while the caller brings the random
 * bytes, statuses and bodies. A verifier is hashed into the challenge for the start address, the
 * callback query is checked against the same attempt's state, and its code goes out with the
 * verifier in the token request. The key read from that answer then leads to an account answer,
 * which merge_steam_account combines with the local Steam account. State and verifier must
 * therefore be kept from the start of an attempt until its callback has been handled.
 */
#include "core/community/signin.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <vector>

#include "core/encoding/base64.h"
#include "core/encoding/utf8.h"
#include "core/json/log_form.h"
#include "core/records/site.h"
#include "core/records/text_ops.h"
#include "core/records/text_rules.h"

namespace kovra::core {
namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::size_t kMaxSiteBaseBytes = 256;
constexpr std::size_t kMinKeyChars = 32;
constexpr std::size_t kMaxKeyChars = 256;
constexpr std::size_t kMaxCallbackValueBytes = 256;
constexpr std::size_t kMaxAvatarUrlBytes = 512;
// Ids in the accepted range run from 76561197960265729 to 76561202255233023, so each has exactly
// 17 decimal digits.
constexpr std::size_t kSteamIdDigits = 17;
constexpr std::uint64_t kIndividualBase = 0x0110000100000000ULL;
constexpr std::uint64_t kMaxAccountNumber = 0xFFFFFFFFULL;

// Steam's avatar host and its three content-delivery variants.
constexpr std::string_view kAvatarHosts[] = {
    "avatars.steamstatic.com",
    "avatars.akamai.steamstatic.com",
    "avatars.cloudflare.steamstatic.com",
    "avatars.fastly.steamstatic.com",
};

// Equal texts, every byte looked at whatever the first difference, so that the time taken tells
// nothing of how much of a guessed state was right.
bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must agree before
  // it runs.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// These are the characters a URL never needs to escape. Values are not percent-decoded, so one
// holding "%" or "+" is refused instead of being read differently from how it was sent.
bool is_callback_value(std::string_view value) {
  return !value.empty() && value.size() <= kMaxCallbackValueBytes &&
         std::ranges::all_of(value, [](char c) {
           return is_ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
         });
}

bool is_key_text(std::string_view text) {
  return text.size() >= kMinKeyChars && text.size() <= kMaxKeyChars &&
         std::ranges::all_of(text,
                             [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_'; });
}

// Length and digits alone are not enough: "00000000000000001" passes both, gives 1 and is then
// turned down by the range check.
std::optional<std::uint64_t> steam_id_of(std::string_view text) {
  if (text.size() != kSteamIdDigits || !std::ranges::all_of(text, is_ascii_digit))
    return std::nullopt;
  std::uint64_t id = 0;
  for (const char c : text)
    id = id * 10 + static_cast<std::uint64_t>(c - '0');  // 17 digits cannot overflow
  if (!is_individual_steam_id(id))
    return std::nullopt;
  return id;
}

struct TokenRequest {
  std::string code;
  std::string code_verifier;
};

// The quoted names are the keys the site receives in the token request, so they are part of the
// protocol and not free to follow a renamed field.
const auto& describe(json::Tag<TokenRequest>) {
  static const auto d =
      json::record<TokenRequest>("TokenRequest", json::required("code", &TokenRequest::code),
                                 json::required("code_verifier", &TokenRequest::code_verifier));
  return d;
}

}  // namespace

std::optional<std::string> parse_site_base_url(std::string_view text) {
  // Bytes that are not UTF-8 are not white space: they must not be trimmed away unseen.
  if (!utf8_valid(text))
    return std::nullopt;
  const std::string_view base = trim_white_space(text);
  // The closing "/" matters because the path builders append to the base directly: a base ending
  // in "/site/" becomes "/site/auth/me". The size limit counts the trimmed text.
  if (!base.starts_with(kHttps) || base.size() > kMaxSiteBaseBytes || !base.ends_with('/'))
    return std::nullopt;
  if (base.size() == kHttps.size() || base[kHttps.size()] == '/')
    return std::nullopt;  // no host
  for (const char ch : base) {
    const auto c = static_cast<unsigned char>(ch);
    // A "?" or "#" would pull the appended path into a query or fragment, and "@" would make the
    // text before it user information. Bytes from 0x7F up are refused too, so a host name has to
    // be written in ASCII.
    if (c <= 0x20 || c >= 0x7F || c == '#' || c == '?' || c == '@' || c == '\\')
      return std::nullopt;
  }
  return std::string(base);
}

std::string signin_start_path(std::string_view base, std::uint16_t port, std::string_view state,
                              std::string_view challenge) {
  std::string path(base);
  path += "auth/launcher/start?port=";
  path += std::to_string(port);
  path += "&state=";
  path += state;
  path += "&code_challenge=";
  path += challenge;
  // Names the hash used by pkce_code_challenge; the two have to change together.
  path += "&code_challenge_method=S256";
  return path;
}

std::string signin_token_path(std::string_view base) {
  return std::string(base) + "auth/launcher/token";
}

std::string auth_me_path(std::string_view base) {
  return std::string(base) + "auth/me";
}

std::string signin_logout_path(std::string_view base) {
  return std::string(base) + "auth/launcher/logout";
}

// Encodes in the standard alphabet first, then drops the fill and swaps the two characters that
// have a meaning in URLs. For 32 bytes that is 44 characters with one "=", so 43 remain.
std::string base64url_encode(std::string_view bytes) {
  std::string text = encode_base64(bytes);
  while (text.ends_with('='))
    text.pop_back();
  std::ranges::replace(text, '+', '-');
  std::ranges::replace(text, '/', '_');
  return text;
}

std::string signin_random_text(const std::array<unsigned char, 32>& random) {
  return base64url_encode(
      std::string_view(reinterpret_cast<const char*>(random.data()), random.size()));
}

std::string pkce_code_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  // The hash covers the verifier's characters as the token request sends them, not the random
  // bytes they encode.
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url_encode(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string token_request_body(std::string_view code, std::string_view verifier) {
  return json::to_compact(TokenRequest{std::string(code), std::string(verifier)});
}

// Without "?" the whole target is compared. "/callback?a?b" gives "a?b", since only the first mark
// splits, while "/callback/?a" is refused.
std::optional<std::string_view> callback_query_of(std::string_view target) {
  const std::size_t mark = target.find('?');
  if (target.substr(0, mark) != "/callback")
    return std::nullopt;
  return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

// Looks at the "state" pieces alone and ignores others, so it can be true for a query that
// parse_callback_query still refuses, such as one with an unknown name.
bool callback_state_matches(std::string_view query, std::string_view state) {
  constexpr std::string_view kName = "state=";
  std::optional<std::string_view> found;
  for (const std::string_view piece : split_at(query, '&')) {
    if (!piece.starts_with(kName))
      continue;
    // A second state piece makes the query ambiguous, so it fails even when both hold the right
    // value.
    if (found)
      return false;
    found = piece.substr(kName.size());
  }
  return found && equal_in_constant_time(*found, state);
}

std::expected<std::string, CallbackRefusal> parse_callback_query(std::string_view query,
                                                                 std::string_view state) {
  std::optional<std::string_view> code;
  std::optional<std::string_view> error;
  std::optional<std::string_view> given_state;
  for (const std::string_view piece : split_at(query, '&')) {
    const std::size_t equals = piece.find('=');
    if (equals == std::string_view::npos)
      return std::unexpected(CallbackRefusal::NotThisAttempt);
    const std::string_view name = piece.substr(0, equals);
    const std::string_view value = piece.substr(equals + 1);
    // Picks the variable the piece belongs in; an unknown name leaves a null pointer, which
    // refuses the whole query below.
    std::optional<std::string_view>* slot = name == "code"    ? &code
                                            : name == "error" ? &error
                                            : name == "state" ? &given_state
                                                              : nullptr;
    // The null test must come first, as the next one reads through the pointer. A slot already
    // filled means a repeated name.
    if (slot == nullptr || slot->has_value() || !is_callback_value(value))
      return std::unexpected(CallbackRefusal::NotThisAttempt);
    *slot = value;
  }
  // Equal has_value results mean both code and error came, or neither did; exactly one is
  // required. The state is checked before the error is read, so a refusal counts as the player's
  // only when it belongs to this attempt.
  if (!given_state || !equal_in_constant_time(*given_state, state) ||
      code.has_value() == error.has_value()) {
    return std::unexpected(CallbackRefusal::NotThisAttempt);
  }
  // Past the check above, a missing code means the error is set, so reading it below is valid.
  if (code)
    return std::string(*code);
  return std::unexpected(*error == "access_denied" ? CallbackRefusal::Denied
                                                   : CallbackRefusal::SiteError);
}

std::optional<SigninKey> signin_key_of(std::string_view text) {
  if (!is_key_text(text))
    return std::nullopt;
  // The constructor is private and this function is its friend, so a key made from text has passed
  // is_key_text.
  return SigninKey(std::string(text));
}

void log_form_append(std::string& out, const SigninKey&) {
  out += "SigninKey(hidden)";
}

std::optional<SigninKey> read_key_answer(std::uint16_t status, std::string_view body) {
  if (status != 200)
    return std::nullopt;
  const auto answer = raw_token_answer_from_bytes(body);
  if (!answer || answer->format != 1)
    return std::nullopt;
  // Nothing is trimmed here: a key with a space beside it is refused, although check_signin_key
  // would accept the same text.
  return signin_key_of(answer->key);
}

std::optional<SigninKey> check_signin_key(std::string_view text) {
  if (!utf8_valid(text))
    return std::nullopt;
  return signin_key_of(trim_white_space(text));
}

void log_form_append(std::string& out, const SiteAccount& account) {
  LogStruct(out, "SiteAccount")
      .field("steam_id", account.steam_id)
      .field("name", account.name)
      .field("avatar", account.avatar)
      .finish();
}

AccountAnswer read_signin_answer(std::uint16_t status, std::string_view body) {
  if (status == 401)
    return {AccountAnswer::NotSignedIn{}};
  if (status != 200)
    return {AccountAnswer::Failed{}};
  auto answer = raw_me_answer_from_bytes(body);
  if (!answer)
    return {AccountAnswer::Failed{}};
  const auto steam_id = steam_id_of(answer->steam_id);
  // A status 200 answer that says the player is not signed in counts as Failed. Only status 401
  // gives NotSignedIn.
  if (!steam_id || answer->format != 1 || !answer->signed_in)
    return {AccountAnswer::Failed{}};
  SiteAccount account{*steam_id, std::nullopt, std::nullopt};
  if (answer->name)
    account.name = clean_display_text(*answer->name);
  // An address that is not allowed costs only the picture; the account is still confirmed.
  if (answer->avatar && is_allowed_avatar_url(*answer->avatar))
    account.avatar = std::move(answer->avatar);
  return {std::move(account)};
}

bool is_individual_steam_id(std::uint64_t id) {
  // The base itself would be account number 0, so the lower bound is strict. The upper sum fits
  // easily in 64 bits.
  return id > kIndividualBase && id <= kIndividualBase + kMaxAccountNumber;
}

bool is_allowed_avatar_url(std::string_view text) {
  if (text.size() > kMaxAvatarUrlBytes || !text.starts_with(kHttps))
    return false;
  const std::string_view rest = text.substr(kHttps.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos)
    return false;
  // The host is everything up to the first "/", compared whole, so a port or user information in
  // it makes the match fail.
  const std::string_view host = rest.substr(0, slash);
  const std::string_view path = rest.substr(slash + 1);
  return std::ranges::find(kAvatarHosts, host) != std::end(kAvatarHosts) && !path.empty() &&
         std::ranges::all_of(path, [](char c) {
           // With "?", "#" and "%" left out, the address can carry no query, fragment or escaped
           // character.
           return is_ascii_alnum(c) || c == '-' || c == '.' || c == '/' || c == '_';
         });
}

std::optional<LoginUser> pick_login_user(std::span<const LoginUser> users,
                                         std::optional<std::uint32_t> active_account) {
  std::vector<const LoginUser*> considered;
  for (const LoginUser& user : users) {
    if (is_individual_steam_id(user.steam_id))
      considered.push_back(&user);
  }
  // Account number 0 is treated like no active account. Otherwise the answer rests on that number
  // alone: for 5 the id is the base plus 5, and if no listed user has it the result is none,
  // without falling back to the marks or times.
  if (active_account && *active_account != 0) {
    const std::uint64_t id = kIndividualBase + *active_account;
    const auto it = std::ranges::find(considered, id, &LoginUser::steam_id);
    return it != considered.end() ? std::optional(**it) : std::nullopt;
  }
  std::vector<const LoginUser*> recent;
  std::ranges::copy_if(considered, std::back_inserter(recent), &LoginUser::most_recent);
  if (recent.size() == 1)
    return *recent.front();
  // With several users marked most recent, only those compete on time; with none marked, all the
  // individual accounts do.
  const auto& candidates = recent.empty() ? considered : recent;
  const LoginUser* latest = nullptr;
  bool tie = false;
  for (const LoginUser* user : candidates) {
    if (latest == nullptr || user->timestamp > latest->timestamp) {
      latest = user;
      // A newer time cancels an earlier tie: times 5, 5, 9 pick the last user, while 5, 9, 9 end
      // in a tie and give none.
      tie = false;
    } else if (user->timestamp == latest->timestamp) {
      tie = true;
    }
  }
  // The pointer is still null when no individual account was listed.
  if (latest == nullptr || tie)
    return std::nullopt;
  return *latest;
}

std::optional<SteamAccount> merge_steam_account(bool signed_in,
                                                const std::optional<SiteAccount>& confirmed,
                                                const std::optional<std::string>& avatar_data,
                                                const std::optional<SteamAccount>& local) {
  if (!signed_in)
    return std::nullopt;
  if (!confirmed)
    return local;
  // The picture comes from avatar_data, not from confirmed->avatar, which holds an address. The id
  // becomes decimal text so that it can be compared with the local one.
  SteamAccount account{std::to_string(confirmed->steam_id), confirmed->name, avatar_data, true};
  // Name and picture are borrowed only for the same id; otherwise one player's details could
  // appear on another's account.
  if (local && local->id == account.id) {
    if (!account.name)
      account.name = local->name;
    if (!account.avatar)
      account.avatar = local->avatar;
  }
  return account;
}

}  // namespace kovra::core
