#include "app/win32/webview2/web_host_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kovra::app {
namespace {

TEST(WebHostTextTest, HeaderBlockJoinsTheHeadersInOrder) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    Headers headers;
    std::string block;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"X-Content-Type-Options", "nosniff"}}, "X-Content-Type-Options: nosniff\r\n"},
      {{{"Content-Type", "text/html"}, {"Content-Security-Policy", "default-src 'self'"}},
       "Content-Type: text/html\r\nContent-Security-Policy: default-src 'self'\r\n"},
      {{{"B", "2"}, {"A", "1"}, {"B", "3"}}, "B: 2\r\nA: 1\r\nB: 3\r\n"},
      {{{"X-Name", "Ünïcode"}}, "X-Name: Ünïcode\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(header_block(c.headers), c.block);
}

TEST(WebHostTextTest, TheFilterOfAHostTakesEveryPathUnderIt) {
  EXPECT_EQ(served_host_filter("kovra.localhost"), "http://kovra.localhost/*");
  EXPECT_EQ(served_host_filter("cover.localhost"), "http://cover.localhost/*");
}

TEST(WebHostTextTest, OriginOfAnAddress) {
  struct Case {
    std::string_view uri;
    std::string_view origin;
  };
  const Case cases[] = {
      {"http://kovra.localhost/index.html", "http://kovra.localhost"},
      {"http://kovra.localhost", "http://kovra.localhost"},
      {"http://kovra.localhost?voice=1#top", "http://kovra.localhost"},
      {"https://voice.kovra.example:8443/rooms?x=1", "https://voice.kovra.example:8443"},
      // User information is no part of an origin, whichever host it names.
      {"http://user:secret@evil.example/", "http://evil.example"},
      {"http://kovra.localhost@evil.example/index.html", "http://evil.example"},
      {"http://evil.example/@kovra.localhost", "http://evil.example"},
      {"http://kovra.localhost.evil.example/", "http://kovra.localhost.evil.example"},
      // Opaque origins.
      {"about:blank", ""},
      {"data:text/html,<p>x</p>", ""},
      {"file:///C:/kovra/index.html", ""},
      {"://kovra.localhost/", ""},
      {"1http://kovra.localhost/", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(origin_of(c.uri), c.origin) << c.uri;
}

TEST(WebHostTextTest, HresultWordsGiveTheNumberAndTheSystemsText) {
  const std::string not_found = hresult_words(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(not_found.starts_with("0x80070002 (")) << not_found;
  EXPECT_TRUE(not_found.ends_with(")")) << not_found;
  EXPECT_GT(not_found.size(), std::strlen("0x80070002 ()"));
  EXPECT_EQ(not_found.find_first_of("\r\n"), std::string::npos) << not_found;
  EXPECT_FALSE(not_found.ends_with(".)")) << not_found;
  // A number the system has no text for.
  EXPECT_EQ(hresult_words(static_cast<HRESULT>(0xA00F1234)), "0xA00F1234");
}

TEST(WebHostTextTest, TakeTextMakesUtf8AndFreesIt) {
  struct Case {
    std::wstring_view text;
    std::string utf8;
  };
  const Case cases[] = {
      {L"", ""},
      {L"{\"cmd\":\"get_snapshot\"}", "{\"cmd\":\"get_snapshot\"}"},
      {L"Привет, мир", "Привет, мир"},
      {L"\U0001F3AE", "\xF0\x9F\x8E\xAE"},
      // An unpaired surrogate becomes U+FFFD.
      {std::wstring_view(L"a\xD800z", 3), "a\xEF\xBF\xBDz"},
  };
  for (const Case& c : cases) {
    auto* text = static_cast<wchar_t*>(::CoTaskMemAlloc((c.text.size() + 1) * sizeof(wchar_t)));
    ASSERT_NE(text, nullptr);
    std::memcpy(text, c.text.data(), c.text.size() * sizeof(wchar_t));
    text[c.text.size()] = L'\0';
    EXPECT_EQ(take_text(text), c.utf8);
  }
  EXPECT_EQ(take_text(nullptr), "");
}

TEST(WebHostTextTest, RuntimeAnswers) {
  using Kind = Webview2RuntimeFailure::Kind;
  struct Case {
    HRESULT result;
    const wchar_t* version;
    std::optional<std::string> installed;
    Kind kind = Kind::NoRuntime;
  };
  const Case cases[] = {
      {S_OK, L"120.0.2210.91", "120.0.2210.91"},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr, std::nullopt, Kind::NoRuntime},
      {S_OK, nullptr, std::nullopt, Kind::NoRuntime},
      {S_OK, L"", std::nullopt, Kind::NoRuntime},
      {E_ACCESSDENIED, nullptr, std::nullopt, Kind::Failed},
      {E_FAIL, L"120.0.2210.91", std::nullopt, Kind::Failed},
  };
  for (const Case& c : cases) {
    const auto answer = runtime_answer(c.result, c.version);
    if (c.installed) {
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(*answer, *c.installed);
      continue;
    }
    ASSERT_FALSE(answer.has_value()) << *answer;
    EXPECT_EQ(answer.error().kind, c.kind);
    if (c.kind == Kind::NoRuntime)
      EXPECT_EQ(answer.error().words, "no WebView2 Runtime is installed");
    else
      EXPECT_EQ(answer.error().words,
                "the WebView2 loader could not find a runtime: " + hresult_words(c.result));
  }
}

TEST(WebHostTextTest, CreationFailuresNameTheStepAndTheCause) {
  const auto missing = creation_failure("the WebView2 environment could not be made",
                                        HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(missing.words,
            "the WebView2 environment could not be made: no WebView2 Runtime is installed "
            "(0x80070002)");
  EXPECT_EQ(missing.result, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  const auto denied = creation_failure("the web view could not be made", E_ACCESSDENIED);
  EXPECT_EQ(denied.words, "the web view could not be made: " + hresult_words(E_ACCESSDENIED));
  EXPECT_EQ(denied.result, E_ACCESSDENIED);
}

// Where the runtime has no setting for them, the browser's own keys are taken from it one by one;
// the page's own keys pass.
TEST(WebHostTextTest, BrowserKeysAreTheBrowsersFeaturesAndNeverThePagesKeys) {
  const KeyModifiers none{};
  const KeyModifiers control{.control = true};
  const KeyModifiers control_shift{.control = true, .shift = true};
  const KeyModifiers alt{.alt = true};
  const KeyModifiers shift{.shift = true};
  struct Case {
    unsigned key;
    KeyModifiers held;
    bool browser;
  };
  const Case cases[] = {
      {VK_F5, none, true},
      {VK_F5, control, true},
      {'R', control, true},
      {'R', control_shift, true},
      {'P', control, true},
      {'F', control, true},
      {VK_F3, none, true},
      {VK_F3, shift, true},
      {'G', control, true},
      {VK_LEFT, alt, true},
      {VK_RIGHT, alt, true},
      {VK_BROWSER_BACK, none, true},
      {VK_BROWSER_REFRESH, none, true},
      {VK_OEM_PLUS, control, true},
      {VK_OEM_MINUS, control, true},
      {'0', control, true},
      {VK_F12, none, true},
      {'I', control_shift, true},
      {'C', control_shift, true},
      {'J', control_shift, true},
      {'U', control, true},
      {'S', control, true},
      // The page's: full screen, navigation between its screens, forms, text editing, movement.
      {VK_F11, none, false},
      {VK_ESCAPE, none, false},
      {VK_RETURN, none, false},
      {VK_TAB, none, false},
      {VK_TAB, shift, false},
      {VK_BACK, none, false},
      {VK_LEFT, none, false},
      {VK_LEFT, control, false},
      {VK_HOME, none, false},
      {VK_END, none, false},
      {'C', control, false},
      {'V', control, false},
      {'X', control, false},
      {'A', control, false},
      {'Z', control, false},
      {'Y', control, false},
      {'R', none, false},
      {'P', shift, false},
      {'F', alt, false},
      {'I', control, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(browser_key(c.key, c.held), c.browser)
        << c.key << " control " << c.held.control << " alt " << c.held.alt << " shift "
        << c.held.shift;
}

TEST(WebHostTextTest, TheBackgroundVariableIsOpaqueRedGreenBlueInHexadecimal) {
  EXPECT_EQ(background_variable(RGB(5, 5, 6)), "FF050506");
  EXPECT_EQ(background_variable(RGB(255, 0, 171)), "FFFF00AB");
}

}  // namespace
}  // namespace kovra::app
