// Which requests of the web view the window answers with the page, which go to the covers, and the
// page's answer.

#include "app/win32/page_requests.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using app::ServedHost;

TEST(PageRequests, ThePageIsEveryPathOfItsOriginAndTheCoversTheirHost) {
  const std::pair<const char*, ServedHost> cases[] = {
      {"http://kovra.localhost/index.html", ServedHost::Page},
      {"http://kovra.localhost/", ServedHost::Page},
      {"http://kovra.localhost/news/story?id=3#top", ServedHost::Page},
      {"http://cover.localhost/abc-0123456789abcdef", ServedHost::Cover},
      {"http://cover.localhost//abc-0123456789abcdef?x=1", ServedHost::Cover},
      // Another port, scheme or host is another origin.
      {"http://kovra.localhost:8080/index.html", ServedHost::Other},
      {"https://kovra.localhost/index.html", ServedHost::Other},
      {"http://kovra.localhost.example/", ServedHost::Other},
      {"http://kovra.localhost", ServedHost::Other},
      {"http://cover.localhost.example/x", ServedHost::Other},
      {"https://cover.localhost/abc-0123456789abcdef", ServedHost::Other},
      {"about:blank", ServedHost::Other},
  };
  for (const auto& [uri, host] : cases)
    EXPECT_EQ(app::served_host(uri), host) << uri;
}

TEST(PageRequests, ThePageGoesOutAsHtmlWithThePolicyAndNoSniffing) {
  const auto response = app::page_response("<!DOCTYPE html><p>page</p>", "default-src 'self'");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.reason, "OK");
  EXPECT_EQ(response.body, "<!DOCTYPE html><p>page</p>");
  const std::vector<std::pair<std::string, std::string>> headers{
      {"Content-Type", "text/html"},
      {"Content-Security-Policy", "default-src 'self'"},
      {"X-Content-Type-Options", "nosniff"}};
  EXPECT_EQ(response.headers, headers);
}

TEST(PageRequests, ACoverAnswerKeepsItsStatusHeadersAndBytes) {
  const auto served = app::cover_web_response(
      {200, {{"X-Content-Type-Options", "nosniff"}, {"Content-Type", "image/png"}}, "PNG"});
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.reason, "OK");
  EXPECT_EQ(served.body, "PNG");
  ASSERT_EQ(served.headers.size(), 2u);
  EXPECT_EQ(served.headers[1].second, "image/png");
  const auto refused = app::cover_web_response(app::cover_refused());
  EXPECT_EQ(refused.status, 404);
  EXPECT_EQ(refused.reason, "Not Found");
  EXPECT_TRUE(refused.body.empty());
}

}  // namespace
}  // namespace kovra::test
