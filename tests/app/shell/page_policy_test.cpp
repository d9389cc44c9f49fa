/*
 * Checks which addresses count as the launcher's own page and which content security policy is
 * served with it, for the Linux and the Windows site. The two sites differ in scheme and host, so
 * each address is tried against both origins. The policy is split into directives and compared as
 * a sorted list, which leaves their order free but catches a missing, extra or doubled one.
 */
#include "app/shell/page_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::app {
namespace {

struct PageCase {
  std::string uri;
  bool linux_page;
  bool windows_page;
};

TEST(IsAppPage, OnlyPathsOfThePagesOwnOrigin) {
  for (const auto& c : {
           PageCase{"kovra://localhost/index.html", true, false},
           PageCase{"kovra://localhost/", true, false},
           PageCase{"kovra://localhost/news/x?y=1#z", true, false},
           PageCase{"http://kovra.localhost/index.html", false, true},
           PageCase{"http://kovra.localhost/", false, true},
           PageCase{"kovra://localhost", false, false},
           PageCase{"http://kovra.localhost", false, false},
           PageCase{"kovra://localhost.example/", false, false},
           PageCase{"kovra://localhost:8080/", false, false},
           PageCase{"http://kovra.localhost.example/", false, false},
           PageCase{"http://kovra.localhost:80/", false, false},
           PageCase{"https://kovra.localhost/", false, false},
           PageCase{"http://cover.localhost/abc", false, false},
           PageCase{"cover://localhost/abc", false, false},
           PageCase{"KOVRA://localhost/", false, false},
           PageCase{"about:blank", false, false},
           PageCase{"", false, false},
       }) {
    EXPECT_EQ(is_app_page(c.uri, kLinuxPageSite.origin), c.linux_page) << c.uri;
    EXPECT_EQ(is_app_page(c.uri, kWindowsPageSite.origin), c.windows_page) << c.uri;
  }
  // Every text starts with an empty origin, and here a slash follows, so a plain prefix check
  // would accept this path. An empty origin must match no page.
  EXPECT_FALSE(is_app_page("/index.html", ""));
}

TEST(PageSites, TheAddressAndTheCoversBelongToTheSite) {
  for (const auto& site : {kLinuxPageSite, kWindowsPageSite}) {
    EXPECT_TRUE(is_app_page(site.address, site.origin)) << site.address;
    EXPECT_TRUE(site.address.ends_with("/index.html"));
    EXPECT_TRUE(site.cover_base.ends_with("/"));
    // Covers live outside the page's origin, so 'self' in the policy does not reach them and
    // img-src has to name them.
    EXPECT_FALSE(is_app_page(site.cover_base, site.origin));
  }
}

// Splits at "; " and keeps each directive whole. For "a; bc" the first round takes "a" and moves
// to 3; the second finds no separator, takes "bc" up to 5 and moves to 7, past the end, which
// stops the loop. A separator without its space would stay inside a directive and fail the
// comparison.
std::vector<std::string> directives(std::string_view policy) {
  std::vector<std::string> out;
  for (size_t at = 0; at < policy.size();) {
    auto end = policy.find("; ", at);
    if (end == std::string_view::npos)
      end = policy.size();
    out.emplace_back(policy.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

TEST(ServedPagePolicy, EachSystemNamesItsOwnCoversAndNothingElseDiffers) {
  const auto linux_policy =
      directives(served_page_policy(kLinuxPageSite, "'sha256-AAAA'", "https://voice.example.net"));
  const auto windows_policy = directives(
      served_page_policy(kWindowsPageSite, "'sha256-AAAA'", "https://voice.example.net"));
  // The one voice address given to the policy appears twice in connect-src, as https and as wss,
  // since a page needs the second for web sockets.
  const std::vector<std::string> common{
      "default-src 'self'",
      "script-src 'self' 'sha256-AAAA'",
      "style-src 'self' 'unsafe-inline'",
      "font-src 'self' data:",
      "media-src 'self' blob: mediastream:",
      "connect-src 'self' blob: https://voice.example.net wss://voice.example.net",
      "object-src 'none'",
      "base-uri 'none'",
      "form-action 'none'",
      "frame-ancestors 'none'",
  };
  // Linux allows covers by their scheme alone, Windows by an http origin without the trailing
  // slash that cover_base has.
  for (const auto& [policy, images] :
       {std::pair{linux_policy, "img-src 'self' data: blob: cover:"},
        std::pair{windows_policy, "img-src 'self' data: blob: http://cover.localhost"}}) {
    auto expected = common;
    expected.emplace_back(images);
    auto got = policy;
    std::ranges::sort(expected);
    std::ranges::sort(got);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace kovra::app
