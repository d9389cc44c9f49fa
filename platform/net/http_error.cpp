#include <algorithm>

#include <fmt/format.h>

#include "platform/net/http.h"

namespace kovra::platform {

namespace {

std::string_view short_text(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::Timeout:
      return "timed out";
    case HttpErrorKind::Connect:
      return "cannot connect";
    case HttpErrorKind::Redirect:
      return "redirect refused";
    case HttpErrorKind::Body:
      return "broken answer";
    case HttpErrorKind::Request:
      return "request failed";
  }
  return "request failed";
}

}  // namespace

std::string http_error_text(const HttpError& error) {
  const std::string_view brief = short_text(error.kind);
  const auto innermost =
      std::ranges::find_if(error.causes.rbegin(), error.causes.rend(),
                           [](const std::string& cause) { return !cause.empty(); });
  if (innermost == error.causes.rend())
    return std::string(brief);
  return fmt::format("{}: {}", brief, *innermost);
}

HttpFailureKind classify_http_error(const HttpError& error) {
  if (error.kind == HttpErrorKind::Timeout)
    return HttpFailureKind::TimedOut;
  return error.failure;
}

}  // namespace kovra::platform
