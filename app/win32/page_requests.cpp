#include "app/win32/page_requests.h"

#include "app/app_identity.h"
#include "app/shell/page_policy.h"

#include <utility>

namespace kovra::app {

namespace {

std::string reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    default:
      return "";
  }
}

}  // namespace

ServedHost served_host(std::string_view uri) {
  if (is_app_page(uri, kWindowsPageSite.origin))
    return ServedHost::Page;
  if (uri.starts_with(kWindowsPageSite.cover_base))
    return ServedHost::Cover;
  return ServedHost::Other;
}

WebResponse page_response(std::string_view page, std::string_view policy) {
  return {.status = 200,
          .reason = "OK",
          .headers = {{"Content-Type", "text/html"},
                      {"Content-Security-Policy", std::string(policy)},
                      {"X-Content-Type-Options", "nosniff"}},
          .body = std::string(page)};
}

WebResponse cover_web_response(CoverResponse cover) {
  return {.status = cover.status,
          .reason = reason_of(cover.status),
          .headers = std::move(cover.headers),
          .body = std::move(cover.body)};
}

WebResponse not_served() {
  return {.status = 404, .reason = "Not Found", .headers = {}, .body = {}};
}

}  // namespace kovra::app
