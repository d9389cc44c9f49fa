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
    AnswerStage stage;
    HttpErrorKind kind;
    HttpFailureKind failure;
  };
  const Case cases[] = {
      {6, "Could not resolve host: certificate.example", AnswerStage::Unsent,
       HttpErrorKind::Connect, HttpFailureKind::Dns},
      {7, "Failed to connect to dns.example port 443: Connection refused", AnswerStage::Unsent,
       HttpErrorKind::Connect, HttpFailureKind::Refused},
      {28, "Operation too slow", AnswerStage::Begun, HttpErrorKind::Timeout,
       HttpFailureKind::TimedOut},
      {35, "OpenSSL SSL_connect: Connection reset by peer", AnswerStage::Unsent,
       HttpErrorKind::Connect, HttpFailureKind::Tls},
      {60, "SSL certificate problem: unable to get local issuer certificate", AnswerStage::Unsent,
       HttpErrorKind::Connect, HttpFailureKind::Tls},
      {56, "OpenSSL SSL_read: unexpected eof while reading", AnswerStage::Begun,
       HttpErrorKind::Body, HttpFailureKind::Failed},
      {52, "Empty reply from server", AnswerStage::Awaited, HttpErrorKind::Request,
       HttpFailureKind::Refused},
      {18, "transfer closed with 10 bytes remaining to read", AnswerStage::Begun,
       HttpErrorKind::Body, HttpFailureKind::Failed},
      {1, "Protocol \"http\" not supported or disabled in libcurl (dns, tls, refused)",
       AnswerStage::Unsent, HttpErrorKind::Request, HttpFailureKind::Failed},
      {23, "Failure writing output to destination, timed out", AnswerStage::Begun,
       HttpErrorKind::Body, HttpFailureKind::Failed},
  };
  for (const Case& c : cases) {
    const HttpError error = http_error_from_code(c.curl_code, c.detail, c.stage);
    EXPECT_EQ(error.kind, c.kind) << c.curl_code;
    EXPECT_EQ(classify_http_error(error), c.failure) << c.curl_code;
    EXPECT_EQ(error.causes, std::vector<std::string>{c.detail}) << c.curl_code;
  }
  // Without a description of its own, libcurl's generic text for the code is kept.
  EXPECT_EQ(http_error_from_code(6, nullptr, AnswerStage::Unsent).causes,
            std::vector<std::string>{"Couldn't resolve host name"});
  EXPECT_EQ(classify_http_error(HttpError{HttpErrorKind::Timeout, {}, HttpFailureKind::Failed}),
            HttpFailureKind::TimedOut);
}

// A connection that breaks before any answer is refused or broken; once the answer began, what
// breaks is the answer. libcurl's lack of memory once the request is out is its limit on a header
// line, and is named so.
TEST(ClassifyHttpError, HowFarTheAnswerCameDecidesBetweenRefusedAndBroken) {
  struct Case {
    int curl_code;
    const char* detail;
    AnswerStage stage;
    const char* text;
    HttpFailureKind failure;
  };
  const Case cases[] = {
      {56, "Recv failure: Connection reset by peer", AnswerStage::Awaited,
       "request failed: Recv failure: Connection reset by peer", HttpFailureKind::Refused},
      {56, "Recv failure: Connection reset by peer", AnswerStage::Begun,
       "broken answer: Recv failure: Connection reset by peer", HttpFailureKind::Failed},
      {56, "Illegal or missing hexadecimal sequence in chunked-encoding", AnswerStage::Begun,
       "broken answer: Illegal or missing hexadecimal sequence in chunked-encoding",
       HttpFailureKind::Failed},
      {56, "Out of memory in chunked-encoding", AnswerStage::Begun,
       "broken answer: header too large", HttpFailureKind::Failed},
      {27, nullptr, AnswerStage::Unsent, "request failed: Out of memory", HttpFailureKind::Failed},
      {27, nullptr, AnswerStage::Awaited, "broken answer: header too large",
       HttpFailureKind::Failed},
      {27, nullptr, AnswerStage::Begun, "broken answer: header too large", HttpFailureKind::Failed},
  };
  for (const Case& c : cases) {
    const HttpError error = http_error_from_code(c.curl_code, c.detail, c.stage);
    EXPECT_EQ(http_error_text(error), c.text);
    EXPECT_EQ(classify_http_error(error), c.failure) << c.text;
  }
}

}  // namespace
}  // namespace kovra::platform
