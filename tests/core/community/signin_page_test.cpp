/*
 * Checks the HTML page that tells the user how a Steam sign-in ended, and the content security
 * policy that has to fit it. signin_result_page builds the page from a success flag and a
 * language: one test fixes a whole page byte for byte, another looks for the parts that change
 * with language and outcome. The last test cuts the style out of the finished page, hashes it and
 * compares the result with result_page_csp. Page and policy therefore have to use the same style
 * text, down to the last byte.
 */
#include "core/community/signin_page.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/encoding/base64.h"

namespace kovra::core {
namespace {

// The policy test loops over this list and can't notice a language left out of it, so a new one
// must be added here and in the case table by hand.
constexpr Language kLanguages[] = {Language::Ru, Language::En, Language::Uk,
                                   Language::Pl, Language::Cs, Language::De};

// The style element's text, as a browser hashes it for the policy.
std::string embedded_style(const std::string& page) {
  // Looks for the bare tag: a style element with attributes is not found and gives an empty
  // result.
  const std::size_t open = page.find("<style>");
  const std::size_t close = page.find("</style>");
  if (open == std::string::npos || close == std::string::npos || close < open)
    return {};
  // 7 is the length of "<style>". A line break right after the tag belongs to the hashed text, so
  // nothing is trimmed.
  return page.substr(open + 7, close - open - 7);
}

// The policy wants base64 of the raw digest, not of its hex form. SHA-256 fills 32 bytes of the
// larger array, and size cuts the view there; encoding the whole array would add zero bytes to the
// hash.
std::string sha256_base64(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't stand in a
  // function that returns a string.
  EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr), 1);
  return encode_base64(std::string_view(reinterpret_cast<const char*>(digest.data()), size));
}

TEST(SigninResultPage, GermanFailureByteForByte) {
  // The style comes from result_page_style(), so a change of CSS needs no edit here, while a
  // change of markup, order or line breaks does.
  const std::string expected =
      "<!doctype html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n"
      "<title>Anmeldung fehlgeschlagen · KOVRA</title>\n<style>" +
      std::string(result_page_style()) +
      "</style>\n</head>\n<body class=\"fail\">\n<main>\n"
      "<span class=\"mark\" aria-hidden=\"true\">"
      "<svg viewBox=\"0 0 64 64\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"3\" "
      "stroke-linecap=\"square\" stroke-linejoin=\"miter\">"
      "<path d=\"M32 3 58 18v28L32 61 6 46V18z\"/>"
      "<path d=\"M24 18v28M42 18 26 33l16 13\"/></svg></span>\n"
      "<div class=\"text\">\n<p class=\"state\">"
      "<svg viewBox=\"0 0 16 16\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\" "
      "stroke-linecap=\"round\" stroke-linejoin=\"round\" aria-hidden=\"true\">"
      "<circle cx=\"8\" cy=\"8\" r=\"7.25\"/><path d=\"M5.5 5.5l5 5M10.5 5.5l-5 5\"/></svg>"
      "Anmeldung über Steam</p>\n"
      "<h1>Anmeldung fehlgeschlagen</h1>\n"
      "<p class=\"lead\">Du kannst diesen Tab schließen und es im Launcher erneut versuchen.</p>\n"
      "</div>\n</main>\n"
      "<footer><span>KOVRA</span><span>Inoffiziell. Nicht mit Bohemia Interactive verbunden."
      "</span></footer>\n</body>\n</html>\n";
  EXPECT_EQ(signin_result_page(false, Language::De), expected);
}

TEST(SigninResultPage, TextsOfEveryLanguage) {
  struct Case {
    Language language;
    std::string code;
    std::string heading_ok;
    std::string heading_fail;
    std::string footer;
  };
  // The apostrophe in the Ukrainian footer is the typographic one; the ASCII sign in its place
  // would fail the search.
  const Case cases[] = {
      {Language::Ru, "ru", "Вход выполнен", "Вход не удался",
       "Неофициально. Не связано с Bohemia Interactive."},
      {Language::En, "en", "Signed in", "Sign-in failed",
       "Unofficial. Not affiliated with Bohemia Interactive."},
      {Language::Uk, "uk", "Вхід виконано", "Вхід не вдався",
       "Неофіційно. Не пов’язано з Bohemia Interactive."},
      {Language::Pl, "pl", "Zalogowano", "Logowanie nie powiodło się",
       "Nieoficjalne. Niezwiązane z Bohemia Interactive."},
      {Language::Cs, "cs", "Přihlášeno", "Přihlášení se nezdařilo",
       "Neoficiální. Bez vazby na Bohemia Interactive."},
      {Language::De, "de", "Angemeldet", "Anmeldung fehlgeschlagen",
       "Inoffiziell. Nicht mit Bohemia Interactive verbunden."},
  };
  for (const auto& c : cases) {
    const std::string ok = signin_result_page(true, c.language);
    const std::string fail = signin_result_page(false, c.language);
    EXPECT_NE(ok.find("<html lang=\"" + c.code + "\">"), std::string::npos) << c.code;
    EXPECT_NE(ok.find("<title>" + c.heading_ok + " · KOVRA</title>"), std::string::npos);
    EXPECT_NE(ok.find("<h1>" + c.heading_ok + "</h1>"), std::string::npos) << c.code;
    EXPECT_NE(fail.find("<h1>" + c.heading_fail + "</h1>"), std::string::npos) << c.code;
    EXPECT_NE(ok.find("<span>" + c.footer + "</span>"), std::string::npos) << c.code;
    EXPECT_NE(ok.find("<body class=\"ok\">"), std::string::npos);
    // This path is the tick: from 4.5,8.3 down to 6.8,10.6 and up to 11.5,5.6. The next check
    // makes sure the failure cross is not drawn as well.
    EXPECT_NE(ok.find("M4.5 8.3l2.3 2.3 4.7-5"), std::string::npos);
    EXPECT_EQ(ok.find("M5.5 5.5l5 5M10.5 5.5l-5 5"), std::string::npos);
    EXPECT_NE(fail.find("<body class=\"fail\">"), std::string::npos);
  }
  EXPECT_NE(signin_result_page(true, Language::En)
                .find("You can close this tab and go back to "
                      "the launcher."),
            std::string::npos);
}

// The page must render under its own policy: nothing but the one hashed style element applies.
TEST(ResultPageCsp, HashesTheStyleEveryPageEmbeds) {
  // The policy takes no arguments, so one hash has to fit twelve pages, six languages with two
  // outcomes. The style can't vary with either; the body class is there to tell the outcomes
  // apart.
  const std::string csp = result_page_csp();
  EXPECT_TRUE(csp.starts_with("default-src 'none'; style-src 'sha256-")) << csp;
  EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos);
  for (const Language language : kLanguages) {
    for (const bool success : {true, false}) {
      const std::string page = signin_result_page(success, language);
      const std::string style = embedded_style(page);
      // Stops the test here, since the searches in an empty style below would pass without
      // checking anything.
      ASSERT_FALSE(style.empty());
      EXPECT_EQ(csp, "default-src 'none'; style-src 'sha256-" + sha256_base64(style) + "'");
      // One style element, no scripts, no inline style attributes and nothing fetched.
      EXPECT_EQ(page.find("<style>", page.find("<style>") + 1), std::string::npos);
      // Left without the closing bracket to match script tags with attributes too.
      EXPECT_EQ(page.find("<script"), std::string::npos);
      EXPECT_EQ(page.find(" style="), std::string::npos);
      // The leading space catches event attributes such as onclick. It matches visible text as
      // well, so a page text with a word that begins with "on" would fail here.
      EXPECT_EQ(page.find(" on"), std::string::npos);
      EXPECT_EQ(page.find("src="), std::string::npos);
      EXPECT_EQ(page.find("href="), std::string::npos);
      EXPECT_EQ(style.find("url("), std::string::npos);
      EXPECT_EQ(style.find("@import"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kovra::core
