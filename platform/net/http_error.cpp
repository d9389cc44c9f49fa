#include <algorithm>
#include <cctype>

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

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(
      words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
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
  std::string text;
  for (const std::string& cause : error.causes) {
    for (const char c : cause)
      text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    text.push_back(' ');
  }
  const auto known = [&](HttpFailureKind kind) { return error.known == kind; };
  if (error.kind == HttpErrorKind::Timeout || known(HttpFailureKind::TimedOut) ||
      contains_any(text, {"timed out"})) {
    return HttpFailureKind::TimedOut;
  }
  if (known(HttpFailureKind::Dns) || contains_any(text, {"dns", "lookup", "resolve"}))
    return HttpFailureKind::Dns;
  if (known(HttpFailureKind::Tls) || contains_any(text, {"certificate", "tls", "handshake"})) {
    return HttpFailureKind::Tls;
  }
  if (error.kind == HttpErrorKind::Connect || known(HttpFailureKind::Refused) ||
      contains_any(text, {"refused", "reset"})) {
    return HttpFailureKind::Refused;
  }
  return HttpFailureKind::Failed;
}

}  // namespace kovra::platform
