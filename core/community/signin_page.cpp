/*
 * Builds the complete HTML page for a finished sign-in and the policy header that goes with it.
 * signin_result_page picks the texts for the language, chooses the success or failure variant and
 * joins them, escaped, with fixed markup. Both halves depend on kStyle: the page embeds it and
 * result_page_csp hashes it, so the browser applies the style sheet only while the two see
 * identical bytes. Everything the page shows is therefore inline, as the policy's default blocks
 * loading from elsewhere.
 */
#include "core/community/signin_page.h"

#include <openssl/sha.h>

#include <array>

#include "core/encoding/base64.h"

namespace kovra::core {
namespace {

// The tables below fill these fields by position. They all have one type, so a field moved here
// without moving its text in each table would still compile and show the wrong words.
struct PageTexts {
  // Shown above the heading for both outcomes, so it names the action and not its result.
  std::string_view state;
  std::string_view heading_ok;
  std::string_view lead_ok;
  std::string_view heading_fail;
  std::string_view lead_fail;
  std::string_view footer;
};

// The tables are static, so the returned reference stays valid after the call.
const PageTexts& texts_of(Language language) {
  static constexpr PageTexts kRu{
      "Вход через Steam",
      "Вход выполнен",
      "Вкладку можно закрыть и вернуться в лаунчер.",
      "Вход не удался",
      "Вкладку можно закрыть и попробовать ещё раз из лаунчера.",
      "Неофициально. Не связано с Bohemia Interactive.",
  };
  static constexpr PageTexts kEn{
      "Sign in through Steam",
      "Signed in",
      "You can close this tab and go back to the launcher.",
      "Sign-in failed",
      "You can close this tab and try again from the launcher.",
      "Unofficial. Not affiliated with Bohemia Interactive.",
  };
  static constexpr PageTexts kUk{
      "Вхід через Steam",
      "Вхід виконано",
      "Вкладку можна закрити й повернутися до лаунчера.",
      "Вхід не вдався",
      "Вкладку можна закрити й спробувати ще раз із лаунчера.",
      "Неофіційно. Не пов’язано з Bohemia Interactive.",
  };
  static constexpr PageTexts kPl{
      "Logowanie przez Steam",
      "Zalogowano",
      "Kartę można zamknąć i wrócić do launchera.",
      "Logowanie nie powiodło się",
      "Kartę można zamknąć i spróbować ponownie z launchera.",
      "Nieoficjalne. Niezwiązane z Bohemia Interactive.",
  };
  static constexpr PageTexts kCs{
      "Přihlášení přes Steam",
      "Přihlášeno",
      "Kartu lze zavřít a vrátit se do launcheru.",
      "Přihlášení se nezdařilo",
      "Kartu lze zavřít a zkusit to znovu z launcheru.",
      "Neoficiální. Bez vazby na Bohemia Interactive.",
  };
  static constexpr PageTexts kDe{
      "Anmeldung über Steam",
      "Angemeldet",
      "Du kannst diesen Tab schließen und zum Launcher zurückkehren.",
      "Anmeldung fehlgeschlagen",
      "Du kannst diesen Tab schließen und es im Launcher erneut versuchen.",
      "Inoffiziell. Nicht mit Bohemia Interactive verbunden.",
  };
  // There is no default label, so a compiler can warn when a new language is added without a case.
  // English leaves the switch and shares the final return with values outside the enumeration.
  switch (language) {
    case Language::Ru:
      return kRu;
    case Language::Uk:
      return kUk;
    case Language::Pl:
      return kPl;
    case Language::Cs:
      return kCs;
    case Language::De:
      return kDe;
    case Language::En:
      break;
  }
  return kEn;
}

// The served policy carries this text's hash: any change to it changes the header with it.
constexpr std::string_view kStyle =
    ":root{color-scheme:dark;--ink:#0b0a09;--text:#f1ece2;--muted:rgb(241 236 226/.66);"
    "--faint:rgb(241 236 226/.38);--hair:rgb(241 236 226/.18);--ok:#6cc46f;--fail:#e5392b}"
    "*{box-sizing:border-box;margin:0;padding:0}"
    "html{min-height:100%;background:var(--ink)}"
    "body{min-height:100vh;display:flex;flex-direction:column;align-items:center;"
    "justify-content:center;padding:48px 24px 72px;color:var(--text);"
    "font:15px/1.5 \"Roboto Flex Variable\",\"Roboto Flex\",Roboto,\"Segoe UI\",system-ui,"
    "sans-serif;background:radial-gradient(60% 40% at 50% 0,rgb(255 176 96/.07),transparent 70%),"
    "radial-gradient(120% 100% at 50% 50%,transparent 55%,rgb(0 0 0/.6)),var(--ink);"
    "-webkit-font-smoothing:antialiased}"
    "main{display:flex;align-items:center;gap:32px;width:100%;max-width:620px;padding:40px 0;"
    "border-top:1px solid var(--hair);border-bottom:1px solid var(--hair);"
    "animation:enter 340ms cubic-bezier(.2,.7,.2,1) both}"
    ".mark{flex:none;width:clamp(64px,14vw,88px);color:var(--text)}"
    ".mark svg{display:block;width:100%;height:auto}"
    ".text{min-width:0}"
    ".state{display:flex;align-items:center;gap:8px;font-size:12px;letter-spacing:.14em;"
    "text-transform:uppercase;color:var(--muted)}"
    ".state svg{width:16px;height:16px;flex:none}"
    ".ok .state svg{color:var(--ok)}"
    ".fail .state svg{color:var(--fail)}"
    "h1{margin-top:10px;font-size:clamp(30px,5vw,40px);font-weight:600;line-height:1.15;"
    "letter-spacing:-.01em}"
    ".lead{margin-top:12px;font-size:17px;color:var(--muted)}"
    "footer{position:fixed;left:24px;right:24px;bottom:20px;display:flex;"
    "justify-content:space-between;gap:16px;font-size:12px;color:var(--faint)}"
    "@media (max-width:480px){main{flex-direction:column;align-items:flex-start;gap:20px}}"
    "@media (prefers-reduced-motion:reduce){main{animation:none}}"
    "@keyframes enter{from{opacity:0;transform:translateY(8px)}to{opacity:1;transform:none}}";

// Drawn with "currentColor", so it takes its colour from the ".mark" rule. Colours and widths are
// SVG attributes and not "style" attributes, which the hash-only policy would block.
constexpr std::string_view kLogo =
    "<svg viewBox=\"0 0 64 64\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"3\" "
    "stroke-linecap=\"square\" stroke-linejoin=\"miter\">"
    "<path d=\"M32 3 58 18v28L32 61 6 46V18z\"/>"
    "<path d=\"M24 18v28M42 18 26 33l16 13\"/></svg>";

// Path data for the 16 by 16 icon, with small letters for relative moves: from 4.5,8.3 down to
// 6.8,10.6, then up to 11.5,5.6.
constexpr std::string_view kTick = "M4.5 8.3l2.3 2.3 4.7-5";
// Two diagonals between 5.5 and 10.5, which cross at 8,8, the centre of the icon's circle.
constexpr std::string_view kCross = "M5.5 5.5l5 5M10.5 5.5l-5 5";

// Escapes for both element text and quoted attributes, so "a<b" becomes "a&lt;b". Each source byte
// is handled once, which keeps an added "&" from being escaped again. Working by bytes leaves
// UTF-8 letters whole, since the bytes of a multi-byte character never equal one of these ASCII
// signs.
void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
}

}  // namespace

std::string signin_result_page(bool success, Language language) {
  const PageTexts& t = texts_of(language);
  const std::string_view heading = success ? t.heading_ok : t.heading_fail;
  const std::string_view lead = success ? t.lead_ok : t.lead_fail;
  std::string page = "<!doctype html>\n<html lang=\"";
  append_escaped(page, language_code(language));
  // The character set is declared before the title because the title may hold letters outside
  // ASCII.
  page +=
      "\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
      "<meta name=\"referrer\" content=\"no-referrer\">\n<title>";
  append_escaped(page, heading);
  page += " · KOVRA</title>\n<style>";
  // Goes in unescaped and with no line break on either side, because the browser hashes exactly
  // what stands between the tags. Entities are not decoded inside a style element, so escaping
  // would also spoil the quoted font names.
  page += kStyle;
  page += "</style>\n</head>\n<body class=\"";
  // The class gives the icon its colour through the ".ok" and ".fail" rules; the words must not
  // depend on it, so they are chosen separately.
  page += success ? "ok" : "fail";
  page += "\">\n<main>\n<span class=\"mark\" aria-hidden=\"true\">";
  page += kLogo;
  page +=
      "</span>\n<div class=\"text\">\n<p class=\"state\">"
      "<svg viewBox=\"0 0 16 16\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\" "
      "stroke-linecap=\"round\" stroke-linejoin=\"round\" aria-hidden=\"true\">"
      "<circle cx=\"8\" cy=\"8\" r=\"7.25\"/><path d=\"";
  // Only the inner path differs between outcomes; the circle around it is shared. The icon is
  // hidden from screen readers, as the heading already tells the result.
  page += success ? kTick : kCross;
  page += "\"/></svg>";
  append_escaped(page, t.state);
  page += "</p>\n<h1>";
  append_escaped(page, heading);
  page += "</h1>\n<p class=\"lead\">";
  append_escaped(page, lead);
  page += "</p>\n</div>\n</main>\n<footer><span>KOVRA</span><span>";
  append_escaped(page, t.footer);
  page += "</span></footer>\n</body>\n</html>\n";
  return page;
}

// The view points at a constant, so it stays valid for the life of the program.
std::string_view result_page_style() {
  return kStyle;
}

std::string result_page_csp() {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(kStyle.data()), kStyle.size(), digest.data());
  // The first directive blocks whatever has no rule of its own, scripts and images included; the
  // second lets in the one style sheet with this hash. The single quotes belong to the policy
  // syntax, which is why one is added after the digest.
  std::string csp = "default-src 'none'; style-src 'sha256-";
  // The 32-byte digest becomes 44 characters of ordinary base64, with its "=" fill kept.
  csp +=
      encode_base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  csp += "'";
  return csp;
}

}  // namespace kovra::core
