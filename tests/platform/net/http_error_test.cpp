#include <gtest/gtest.h>

#include "platform/net/http.h"

namespace kovra::platform {
namespace {

TEST(HttpErrorText, ShortTextAndTheInnermostCause) {
  struct Case {
    HttpError error;
    const char* text;
  };
  const Case cases[] = {
      {{HttpErrorKind::Timeout, {}, {}}, "timed out"},
      {{HttpErrorKind::Timeout, {"operation timed out after 20000 ms"}, {}},
       "timed out: operation timed out after 20000 ms"},
      {{HttpErrorKind::Connect, {"outer", "inner"}, {}}, "cannot connect: inner"},
      {{HttpErrorKind::Connect, {"outer", ""}, {}}, "cannot connect: outer"},
      {{HttpErrorKind::Redirect, {}, {}}, "redirect refused"},
      {{HttpErrorKind::Body, {"Recv failure: Connection reset by peer"}, {}},
       "broken answer: Recv failure: Connection reset by peer"},
      {{HttpErrorKind::Request, {"Protocol \"http\" not supported"}, {}},
       "request failed: Protocol \"http\" not supported"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(http_error_text(c.error), c.text);
}

// The network stack's code decides; the words of its text never do (a host name holding "dns" or
// a message that speaks of a certificate changes nothing).
TEST(ClassifyHttpError, TheCodeDecidesNotTheText) {
  struct Case {
    int curl_code;
    const char* detail;
    bool in_body;
    HttpErrorKind kind;
    HttpFailureKind failure;
  };
  const Case cases[] = {
      {6, "Could not resolve host: certificate.example", false, HttpErrorKind::Connect,
       HttpFailureKind::Dns},
      {7, "Failed to connect to dns.example port 443: Connection refused", false,
       HttpErrorKind::Connect, HttpFailureKind::Refused},
      {28, "Operation too slow", false, HttpErrorKind::Timeout, HttpFailureKind::TimedOut},
      {35, "OpenSSL SSL_connect: Connection reset by peer", false, HttpErrorKind::Connect,
       HttpFailureKind::Tls},
      {60, "SSL certificate problem: unable to get local issuer certificate", false,
       HttpErrorKind::Connect, HttpFailureKind::Tls},
      {56, "OpenSSL SSL_read: unexpected eof while reading", true, HttpErrorKind::Body,
       HttpFailureKind::Refused},
      {52, "Empty reply from server", false, HttpErrorKind::Request, HttpFailureKind::Refused},
      {18, "transfer closed with 10 bytes remaining to read", true, HttpErrorKind::Body,
       HttpFailureKind::Refused},
      {1, "Protocol \"http\" not supported or disabled in libcurl (dns, tls, refused)", false,
       HttpErrorKind::Request, HttpFailureKind::Failed},
      {23, "Failure writing output to destination, timed out", true, HttpErrorKind::Body,
       HttpFailureKind::Failed},
  };
  for (const Case& c : cases) {
    const HttpError error = http_error_from_code(c.curl_code, c.detail, c.in_body);
    EXPECT_EQ(error.kind, c.kind) << c.curl_code;
    EXPECT_EQ(classify_http_error(error), c.failure) << c.curl_code;
    EXPECT_EQ(error.causes, std::vector<std::string>{c.detail}) << c.curl_code;
  }
  // Without a description of its own, libcurl's generic text for the code is kept.
  EXPECT_EQ(http_error_from_code(6, nullptr, false).causes,
            std::vector<std::string>{"Couldn't resolve host name"});
  EXPECT_EQ(classify_http_error(HttpError{HttpErrorKind::Timeout, {}, HttpFailureKind::Failed}),
            HttpFailureKind::TimedOut);
}

}  // namespace
}  // namespace kovra::platform
