/*
 * Checks the launcher's side of a browser sign-in as plain functions of their input, without
 * network or files. A site base becomes the start address with port, state and PKCE challenge; the
 * callback request is then split into path, state and code; the code goes into the token request
 * with the verifier, and the key and account answers are read. The last steps pick a local Steam
 * user and merge a local account with the site's. Bad input comes back as an empty optional, an
 * unexpected value or Failed, and the tables pin the limits on both sides.
 */
#include "core/community/signin.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encoding/utf8.h"
#include "core/json/log_form.h"
#include "core/records/site.h"

namespace kovra::core {
namespace {

// The length 32 random bytes give in base64 without fill: 256 bits in groups of six, rounded up.
// Tests cut, extend or alter this text to get near misses.
const std::string kState = "Ypoe7bvG4KQ6wFZ8u0f1Ty2Qm3sLkH9jNaR5cXdWzEg";  // 43 characters

TEST(ParseSiteBaseUrl, Table) {
  struct Case {
    std::string text;
    std::optional<std::string> base;
  };
  // The address part has 22 characters; with 233 letters and the last slash the base is exactly
  // 256 long, the longest one accepted.
  const std::string long_base = "https://kovra.example/" + std::string(256 - 23, 'a') + "/";
  // White space around the base is dropped, including the ideographic space U+3000, but a stray
  // invalid byte is refused and not trimmed. The base must end in a slash, because paths such as
  // "auth/me" follow it directly. A port and a path may be part of it; a query, fragment, user
  // name, backslash or non-ASCII host may not.
  const Case cases[] = {
      {"  https://kovra.example/  ", "https://kovra.example/"},
      {"\u3000https://kovra.example/site/\n", "https://kovra.example/site/"},
      {"https://kovra.example:8443/", "https://kovra.example:8443/"},
      {long_base, long_base},
      {long_base.substr(0, 255) + "a/", std::nullopt},  // 257 bytes
      {"https://kovra.example", std::nullopt},
      {"https://kovra.example/?x=1/", std::nullopt},
      {"https://user@kovra.example/", std::nullopt},
      {"https://kovra.example/#/", std::nullopt},
      {"https://kovra.example\\/", std::nullopt},
      {"https://kovra example/", std::nullopt},
      {"https://kovra.example/\x7F/", std::nullopt},
      {"https://kövra.example/", std::nullopt},
      {"http://kovra.example/", std::nullopt},
      {"kovra.example/", std::nullopt},
      {"\xFFhttps://kovra.example/", std::nullopt},
      {"https://kovra.example/\xFF", std::nullopt},
      {"https:///", std::nullopt},
      {"https://", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_site_base_url(c.text), c.base) << c.text;
}

TEST(SigninAddresses, FollowTheBase) {
  const std::string base = "https://kovra.example/";
  // Just the challenge travels in this address. The verifier it was made from stays with the
  // launcher until the token request, and S256 tells the site to hash that verifier before
  // comparing.
  EXPECT_EQ(signin_start_path(base, 49152, kState, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"),
            "https://kovra.example/auth/launcher/start?port=49152&state=" + kState +
                "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
                "&code_challenge_method=S256");
  EXPECT_EQ(signin_token_path(base), "https://kovra.example/auth/launcher/token");
  EXPECT_EQ(auth_me_path(base), "https://kovra.example/auth/me");
  EXPECT_EQ(signin_logout_path(base), "https://kovra.example/auth/launcher/logout");
}

TEST(Base64Url, NoFillAndTheUrlAlphabet) {
  // These bytes split into the six-bit values 62, 63, 62, 63, the two places where the URL
  // alphabet has "-" and "_" instead of "+" and "/".
  EXPECT_EQ(base64url_encode("\xFB\xFF\xBF"), "-_-_");
  // One byte gives two characters and two bytes give three; standard base64 would fill both up to
  // four with "=".
  EXPECT_EQ(base64url_encode("a"), "YQ");
  EXPECT_EQ(base64url_encode("ab"), "YWI");
  EXPECT_EQ(base64url_encode(""), "");
}

// RFC 7636, Appendix B.
TEST(Pkce, MatchesTheRfcExample) {
  const std::array<unsigned char, 32> random = {
      116, 24,  223, 180, 151, 153, 224, 37,  79, 250, 96, 125, 216, 173, 187, 186,
      22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};
  const std::string verifier = signin_random_text(random);
  EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(verifier.size(), 43u);
  // The hash is taken over the verifier's 43 characters, not over the 32 random bytes behind them.
  EXPECT_EQ(pkce_code_challenge(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(TokenRequestBody, CodeThenVerifierCompact) {
  EXPECT_EQ(token_request_body("abc", "dBjf"), R"({"code":"abc","code_verifier":"dBjf"})");
  // Quote, backslash and line break must be escaped, or a code holding them would end the JSON
  // string early or make it invalid.
  EXPECT_EQ(token_request_body("a\"b\\c\n", "v"), R"({"code":"a\"b\\c\n","code_verifier":"v"})");
}

TEST(CallbackQueryOf, OnlyTheCallbackPath) {
  // An empty view and std::nullopt mean different things: the path matched but has no query, or
  // the request is for something else. Callers must not treat them alike.
  EXPECT_EQ(callback_query_of("/callback"), std::string_view());
  EXPECT_EQ(callback_query_of("/callback?code=x&state=y"), "code=x&state=y");
  EXPECT_EQ(callback_query_of("/callback?"), std::string_view());
  // The first question mark splits path from query; a later one belongs to the query.
  EXPECT_EQ(callback_query_of("/callback?a?b"), "a?b");
  // The path is compared whole and by case, and an absolute address is no match even when its path
  // is right.
  for (const char* target : {"/callback/", "/Callback", "/callback#x", "/callbackx", "/", "",
                             "callback", "/x/callback?code=1", "http://127.0.0.1/callback"})
    EXPECT_EQ(callback_query_of(target), std::nullopt) << target;
}

TEST(CallbackStateMatches, ExactlyOneRightState) {
  const std::string s = "state=" + kState;
  EXPECT_TRUE(callback_state_matches("code=x&" + s, kState));
  // A nameless scrap such as "stat" and unknown fields are ignored here, while
  // parse_callback_query refuses a query with an extra field.
  EXPECT_TRUE(callback_state_matches(s + "&stat&x=1", kState));
  // A repeated state is refused even though both copies are right.
  EXPECT_FALSE(callback_state_matches(s + "&" + s, kState));
  EXPECT_FALSE(callback_state_matches("code=x", kState));
  EXPECT_FALSE(callback_state_matches("", kState));
  EXPECT_FALSE(callback_state_matches(s + "x", kState));
  EXPECT_FALSE(callback_state_matches(s.substr(0, s.size() - 1), kState));
  // Same length, and just the last character differs, so a check of length or prefix alone would
  // let it through.
  EXPECT_FALSE(callback_state_matches("state=" + kState.substr(0, 42) + "h", kState));
  EXPECT_FALSE(callback_state_matches("State=" + kState, kState));
}

TEST(ParseCallbackQuery, Table) {
  const std::string s = "state=" + kState;
  using R = std::expected<std::string, CallbackRefusal>;
  // Malformed queries and wrong states share this one refusal. Denied and SiteError need the right
  // state too: "error=access_denied" without it gives NotThisAttempt, so a stray request can't
  // report a refusal for the running attempt.
  const auto no = std::unexpected(CallbackRefusal::NotThisAttempt);
  struct Case {
    std::string query;
    R result;
  };
  // A good query has one state and either one code or one error, in free order, and nothing else;
  // even a trailing "&" counts as an extra field. The code is 1 to 256 characters of letters,
  // digits and "-._~". Percent escapes are refused, not decoded.
  const Case cases[] = {
      {"code=abc-._~XYZ09&" + s, "abc-._~XYZ09"},
      {s + "&code=c", "c"},
      {"error=access_denied&" + s, std::unexpected(CallbackRefusal::Denied)},
      {"error=server_error&" + s, std::unexpected(CallbackRefusal::SiteError)},
      {"code=c&state=" + kState.substr(1) + "x", no},
      {"code=c&state=" + kState + "x", no},
      {"code=c", no},
      {"error=access_denied", no},
      {"code=c&code=c&" + s, no},
      {"code=c&" + s + "&" + s, no},
      {"code=c&" + s + "&scope=x", no},
      {"code=" + std::string(257, 'c') + "&" + s, no},
      {"code=c%41&" + s, no},
      {"code=c+d&" + s, no},
      {"code=c=d&" + s, no},
      {"code=&" + s, no},
      {"code&" + s, no},
      {"", no},
      {"code=c&" + s + "&", no},
      {"code=c&error=access_denied&" + s, no},
      {s, no},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_callback_query(c.query, kState), c.result) << c.query;
  // The upper limit itself passes; the table holds the refused 257.
  EXPECT_EQ(parse_callback_query("code=" + std::string(256, 'c') + "&" + s, kState),
            std::string(256, 'c'));
}

TEST(SigninKeys, FileAndAnswerRules) {
  const auto key = [](std::size_t n) { return std::string(n, 'k'); };
  // Doubled braces print as single ones. The key is put in without JSON escaping, so a backslash
  // in it reaches the parser as the start of an escape.
  const auto answer = [](std::string k) { return fmt::format(R"({{"format":1,"key":"{}"}})", k); };
  struct Case {
    std::string key;
    bool ok;
  };
  // File and answer share these rules: 32 to 256 characters of letters, digits, "-" and "_". The
  // "." and "~" that a code may hold are refused in a key. The last case is 34 bytes long, so its
  // length is fine and the accented letter is what fails it.
  const Case cases[] = {
      {key(31), false},          {key(32), true},
      {key(256), true},          {key(257), false},
      {"Ab0-_" + key(27), true}, {key(31) + ".", false},
      {key(31) + "~", false},    {key(31) + "+", false},
      {key(31) + "=", false},    {key(16) + "\xC3\xA9" + key(16), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_signin_key(c.key).has_value(), c.ok) << c.key;
    EXPECT_EQ(read_key_answer(200, answer(c.key)).has_value(), c.ok) << c.key;
  }
  // Text from a file may carry spaces and line ends around the key, which are dropped before the
  // length is checked.
  const auto from_file = check_signin_key(" " + key(40) + "\r\n");
  ASSERT_TRUE(from_file);
  EXPECT_EQ(from_file->text(), key(40));
  // Stray bytes around the key are damage, not white space.
  EXPECT_EQ(check_signin_key("\xFF" + key(40)), std::nullopt);
  EXPECT_EQ(check_signin_key(key(40) + "\n\xC3"), std::nullopt);
  // The two characters "\n" are decoded by the JSON parser into a line break. Unlike file text, a
  // key in an answer is not trimmed, so this and the leading space below are refused.
  EXPECT_EQ(read_key_answer(200, answer(key(40) + "\\n")), std::nullopt);
  EXPECT_EQ(read_key_answer(200, answer(" " + key(40))), std::nullopt);
  EXPECT_EQ(read_key_answer(200, answer(key(40)))->text(), key(40));
  // A good body doesn't help: another success status such as 201 is refused too.
  EXPECT_EQ(read_key_answer(201, answer(key(40))), std::nullopt);
  // The format number must be present and equal to 1; the next check leaves it out.
  EXPECT_EQ(read_key_answer(200, R"({"format":2,"key":")" + key(40) + "\"}"), std::nullopt);
  EXPECT_EQ(read_key_answer(200, R"({"key":")" + key(40) + "\"}"), std::nullopt);
  EXPECT_EQ(read_key_answer(200, "not json"), std::nullopt);
}

TEST(SigninKeys, LogFormsNeverShowTheKey) {
  const std::string secret = "SeCrEt" + std::string(40, 'q');
  const auto key = check_signin_key(secret);
  ASSERT_TRUE(key);
  // Whole texts are compared, so a single leaked character of the key would fail. The optional and
  // the raw answer are checked too, since a key could reach a log through either wrapper.
  EXPECT_EQ(log_form(*key), "SigninKey(hidden)");
  EXPECT_EQ(log_form(std::optional<SigninKey>(key)), "Some(SigninKey(hidden))");
  const RawTokenAnswer answer{1, secret};
  EXPECT_EQ(log_form(answer), "Answer { format: 1 }");
}

// Builds an account answer. The id is sent as a string, as numbers of this size are above 2^53 and
// lose digits when read as a double. The extra text goes in unescaped before the closing brace, so
// it has to begin with a comma.
std::string me(std::string steam_id, std::string extra = "", bool signed_in = true,
               int format = 1) {
  return fmt::format(R"({{"format":{},"signedIn":{},"steamId":"{}"{}}})", format, signed_in,
                     steam_id, extra);
}

TEST(ReadSigninAnswer, Table) {
  // Failed and NotSignedIn must stay apart. Status 401 alone means signed out, whatever the body
  // says; a 200 with signedIn false contradicts itself and counts as Failed.
  const AccountAnswer failed{AccountAnswer::Failed{}};
  const AccountAnswer signed_out{AccountAnswer::NotSignedIn{}};
  const auto account = [](std::uint64_t id, std::optional<std::string> name = std::nullopt,
                          std::optional<std::string> avatar = std::nullopt) {
    return AccountAnswer{SiteAccount{id, std::move(name), std::move(avatar)}};
  };
  const std::string avatar = "https://avatars.steamstatic.com/0123abcd_full.jpg";
  struct Case {
    std::uint16_t status;
    std::string body;
    AccountAnswer answer;
  };
  // Accepted ids run from 76561197960265729 to 76561202255233023, which is account number 1 to
  // 2^32 - 1 above the base; both neighbours fail. Names lose outer spaces and zero-width
  // characters, and one with nothing left counts as missing. An avatar from another host is
  // dropped while the account is kept.
  const Case cases[] = {
      {200, me("76561197960265729"), account(76561197960265729ULL)},
      {200, me("76561202255233023"), account(76561202255233023ULL)},
      {200, me("76561197960265728"), failed},
      {200, me("76561202255233024"), failed},
      {200, me("7656119796026572"), failed},    // 16 digits
      {200, me("765611979602657290"), failed},  // 18 digits
      {200, me("7656119796026572a"), failed},
      {200, me("76561197960265729", "", false), failed},
      {200, me("76561197960265729", "", true, 2), failed},
      {200, me("76561197960265729", R"(,"name":"  Ivan\u200b ")"),
       account(76561197960265729ULL, "Ivan")},
      {200, me("76561197960265729", R"(,"name":"\u200b ")"), account(76561197960265729ULL)},
      {200, me("76561197960265729", R"(,"name":null,"avatar":null)"),
       account(76561197960265729ULL)},
      {200, me("76561197960265729", R"(,"avatar":")" + avatar + "\""),
       account(76561197960265729ULL, std::nullopt, avatar)},
      {200, me("76561197960265729", R"(,"avatar":"https://evil.example/a.jpg")"),
       account(76561197960265729ULL)},
      {200, R"({"format":1,"signedIn":true})", failed},
      {200, "", failed},
      {401, "anything", signed_out},
      {401, me("76561197960265729"), signed_out},
      {500, me("76561197960265729"), failed},
      {403, me("76561197960265729"), failed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_signin_answer(c.status, c.body), c.answer) << c.status << " " << c.body;
}

TEST(IsAllowedAvatarUrl, Table) {
  for (const std::string url : {
           "https://avatars.steamstatic.com/0123abcd_full.jpg",
           "https://avatars.akamai.steamstatic.com/a/b-c.d_e.png",
           "https://avatars.cloudflare.steamstatic.com/x",
           "https://avatars.fastly.steamstatic.com/x",
       }) {
    EXPECT_TRUE(is_allowed_avatar_url(url)) << url;
  }
  const std::string base = "https://avatars.steamstatic.com/";
  // The base has 32 characters, so 480 letters reach the limit of 512 and one more is refused.
  EXPECT_TRUE(is_allowed_avatar_url(base + std::string(512 - base.size(), 'a')));
  EXPECT_FALSE(is_allowed_avatar_url(base + std::string(513 - base.size(), 'a')));
  // The host must match exactly, so neither a longer name in front nor one behind it passes. Port,
  // user name, query, percent escape and an empty path are refused as well.
  for (const std::string url : {
           "http://avatars.steamstatic.com/x.jpg",
           "https://avatars.steamstatic.com/",
           "https://avatars.steamstatic.com",
           "https://avatars.steamstatic.com/x.jpg?size=1",
           "https://avatars.steamstatic.com/x%2e.jpg",
           "https://avatars.steamstatic.com:443/x.jpg",
           "https://AVATARS.steamstatic.com/x.jpg",
           "https://evil.avatars.steamstatic.com/x.jpg",
           "https://avatars.steamstatic.com.evil.example/x.jpg",
           "https://user@avatars.steamstatic.com/x.jpg",
           "https://avatars.steamstatic.com/x y.jpg",
       }) {
    EXPECT_FALSE(is_allowed_avatar_url(url)) << url;
  }
}

// A 64-bit Steam id whose low 32 bits, the account number, are zero. In decimal it is
// 76561197960265728, the id ReadSigninAnswer refuses, and kBase + 1 is the first it accepts.
constexpr std::uint64_t kBase = 0x0110000100000000ULL;

TEST(PickLoginUser, Rules) {
  const LoginUser a{kBase + 1, "a", false, 10};
  const LoginUser b{kBase + 2, "b", true, 5};
  const LoginUser c{kBase + 3, "c", true, 5};
  const LoginUser d{kBase + 4, "d", false, 30};
  // This user and the next are marked and have the latest time, so they would win if ids were not
  // filtered before choosing. One has account number 0, the other a different upper half.
  const LoginUser not_individual{kBase, "x", true, 99};
  const LoginUser other_universe{0x0120000100000005ULL, "y", true, 99};
  using Users = std::vector<LoginUser>;

  // The active account decides alone.
  EXPECT_EQ(pick_login_user(Users{a, b}, 1), a);
  // An active account missing from the list gives no user, with no fallback to the marked b.
  EXPECT_EQ(pick_login_user(Users{a, b}, 7), std::nullopt);
  EXPECT_EQ(pick_login_user(Users{a, b}, 0), b);  // 0 names no account
  // One marked most recent.
  EXPECT_EQ(pick_login_user(Users{a, b, d}, std::nullopt), b);
  EXPECT_EQ(pick_login_user(Users{a, b, not_individual, other_universe}, std::nullopt), b);
  // Two marked: the later one; a tie gives none.
  const LoginUser c_later{kBase + 3, "c", true, 6};
  // The mark counts before the time: d is later with 30 but unmarked, so 6 beats 5 between the
  // marked two.
  EXPECT_EQ(pick_login_user(Users{b, c_later, d}, std::nullopt), c_later);
  // A tie among marked users ends the search; d is not taken in their place.
  EXPECT_EQ(pick_login_user(Users{b, c, d}, std::nullopt), std::nullopt);
  // None marked: the latest of all.
  EXPECT_EQ(pick_login_user(Users{a, d}, std::nullopt), d);
  const LoginUser d_same{kBase + 5, "e", false, 30};
  EXPECT_EQ(pick_login_user(Users{a, d, d_same}, std::nullopt), std::nullopt);
  EXPECT_EQ(pick_login_user(Users{}, std::nullopt), std::nullopt);
  EXPECT_EQ(pick_login_user(Users{not_individual}, std::nullopt), std::nullopt);
  EXPECT_EQ(pick_login_user(Users{not_individual}, 0xFFFFFFFFU), std::nullopt);
  // The highest account number still fits the low 32 bits, giving 0x01100001FFFFFFFF, and must be
  // neither cut nor carried into the upper half.
  const LoginUser last{kBase + 0xFFFFFFFFULL, "z", false, 1};
  EXPECT_EQ(pick_login_user(Users{last}, 0xFFFFFFFFU), last);
}

TEST(MergeSteamAccount, Rules) {
  const SiteAccount site{76561197960265729ULL, "Site name", std::nullopt};
  const SteamAccount same{"76561197960265729", "Local", "data:image/png;base64,AA==", false};
  const SteamAccount other{"76561197960265730", "Other", "data:image/png;base64,BB==", false};
  const std::optional<std::string> fetched = "data:image/jpeg;base64,CC==";

  // With false as first argument no account is returned, although a site account and a local one
  // are both given.
  EXPECT_EQ(merge_steam_account(false, site, fetched, same), std::nullopt);
  EXPECT_EQ(merge_steam_account(true, site, fetched, same),
            (SteamAccount{"76561197960265729", "Site name", fetched, true}));
  // Without a fetched picture the local one is used, but just because both ids are equal; the next
  // check has a different id and gets none, so one user's picture can't appear under another's id.
  EXPECT_EQ(merge_steam_account(true, site, std::nullopt, same),
            (SteamAccount{"76561197960265729", "Site name", same.avatar, true}));
  EXPECT_EQ(merge_steam_account(true, site, std::nullopt, other),
            (SteamAccount{"76561197960265729", "Site name", std::nullopt, true}));
  const SiteAccount nameless{76561197960265729ULL, std::nullopt, std::nullopt};
  // The name follows the same rule as the picture: the site's first, then the local one if the ids
  // match, otherwise none.
  EXPECT_EQ(merge_steam_account(true, nameless, std::nullopt, same),
            (SteamAccount{"76561197960265729", "Local", same.avatar, true}));
  EXPECT_EQ(merge_steam_account(true, nameless, std::nullopt, other),
            (SteamAccount{"76561197960265729", std::nullopt, std::nullopt, true}));
  // Without a site account the local one passes through unchanged: the fetched picture is ignored
  // and the last field stays false.
  EXPECT_EQ(merge_steam_account(true, std::nullopt, fetched, other), other);
  EXPECT_EQ(merge_steam_account(true, std::nullopt, std::nullopt, std::nullopt), std::nullopt);
}

TEST(SiteAccount, LogForm) {
  // Unlike a key, the account's id and name are written out in full; a missing avatar shows as
  // None.
  EXPECT_EQ(log_form(SiteAccount{76561197960265729ULL, "Ivan", std::nullopt}),
            R"(SiteAccount { steam_id: 76561197960265729, name: Some("Ivan"), avatar: None })");
}

}  // namespace
}  // namespace kovra::core
