/*
 * Checks the script that is given to the page and the event messages sent to it, both built as
 * text around JSON. The script tests cut the configuration back out with handed_config and compare
 * or parse it, so they cover the exact text as well as its meaning. Quotes and code-like text in a
 * value must not end the JSON string that holds it.
 */
#include "app/shell/page_interface.h"

#include "core/json/json.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::app {
namespace {

// The JSON object handed to the script's one call: what stands between the last "})(" and ");".
std::string handed_config(const std::string& script) {
  // Both searches run from the end, since a value may itself hold ");". For a script ending in
  // "})({});" from is 0 and to is 5, so the three characters of "})(" are skipped and "{}" is
  // left.
  const auto from = script.rfind("})(");
  const auto to = script.rfind(");");
  // A missing mark gives an empty text, which then fails the caller's comparison or parse instead
  // of making substr throw.
  if (from == std::string::npos || to == std::string::npos || to < from)
    return {};
  return script.substr(from + 3, to - from - 3);
}

TEST(PageInterfaceScript, HandsItsOptionsInAsOneJsonValue) {
  const std::string script =
      page_interface_script({.transport = PageTransport::WebKit,
                             .origin = "kovra://localhost",
                             .cover_base = "cover://localhost/",
                             .graphics = PageGraphics{"llvmpipe \"x\"", true}});
  // The placeholder's name must be gone from the whole script, not just from the call at its end.
  EXPECT_EQ(script.find("KOVRA_PAGE_INTERFACE_CONFIG"), std::string::npos);
  // The keys are expected in alphabetical order, whatever the order of the options above.
  EXPECT_EQ(handed_config(script),
            R"({"coverBase":"cover://localhost/","graphics":{"renderer":"llvmpipe \"x\"",)"
            R"("software":true},"origin":"kovra://localhost","transport":"webkit"})");
  EXPECT_TRUE(core::json::parse(handed_config(script)).has_value());
}

TEST(PageInterfaceScript, WebView2WithoutGraphicsFacts) {
  const std::string script = page_interface_script({.transport = PageTransport::WebView2,
                                                    .origin = "http://kovra.localhost",
                                                    .cover_base = "http://cover.localhost/",
                                                    .graphics = std::nullopt});
  EXPECT_EQ(handed_config(script), R"({"coverBase":"http://cover.localhost/","graphics":null,)"
                                   R"("origin":"http://kovra.localhost","transport":"webview2"})");
}

TEST(PageInterfaceScript, ATextThatLooksLikeCodeStaysAText) {
  // Whatever the renderer's name holds, it arrives as a JSON string and nothing of it runs.
  const std::string script =
      page_interface_script({.origin = "kovra://localhost",
                             .cover_base = "cover://localhost/",
                             .graphics = PageGraphics{"\"}); alert(1); ({\"\n\u2028", false}});
  auto config = core::json::parse(handed_config(script));
  ASSERT_TRUE(config.has_value());
  const auto* renderer = config->find("graphics")->find("renderer");
  ASSERT_NE(renderer, nullptr);
  // Compared after parsing, so the test does not depend on how the line break or U+2028 is
  // escaped, just on the same text coming back.
  EXPECT_EQ(*renderer->get_if<std::string>(), "\"}); alert(1); ({\"\n\u2028");
}

TEST(PageInterfaceEvents, TheWebView2EventCarriesItsPayloadAsAValue) {
  // The payload is JSON text already and goes in unquoted, while the event's name is plain text
  // and gets escaped.
  EXPECT_EQ(event_message("snapshot", R"({"seq":3})"),
            R"({"event":"snapshot","payload":{"seq":3}})");
  EXPECT_EQ(event_message("a\"b", "null"), R"({"event":"a\"b","payload":null})");
}

}  // namespace
}  // namespace kovra::app
