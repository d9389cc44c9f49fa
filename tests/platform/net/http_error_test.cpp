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

TEST(ClassifyHttpError, FirstMatchingRuleWins) {
  struct Case {
    HttpError error;
    HttpFailureKind kind;
  };
  const Case cases[] = {
      {{HttpErrorKind::Request, {"dns error: failed to lookup address"}, {}}, HttpFailureKind::Dns},
      {{HttpErrorKind::Connect, {"Connection Refused"}, {}}, HttpFailureKind::Refused},
      {{HttpErrorKind::Request, {"connection reset by peer"}, {}}, HttpFailureKind::Refused},
      {{HttpErrorKind::Request, {"invalid peer Certificate"}, {}}, HttpFailureKind::Tls},
      {{HttpErrorKind::Timeout, {"no words about it"}, {}}, HttpFailureKind::TimedOut},
      {{HttpErrorKind::Request, {"operation timed out"}, {}}, HttpFailureKind::TimedOut},
      {{HttpErrorKind::Request, {"dns says the certificate is bad"}, {}}, HttpFailureKind::Dns},
      {{HttpErrorKind::Connect, {"something"}, {}}, HttpFailureKind::Refused},
      {{HttpErrorKind::Request, {"something"}, {}}, HttpFailureKind::Failed},
      {{HttpErrorKind::Body, {}, {}}, HttpFailureKind::Failed},
      // The network stack's own code decides where its text says nothing the rules know.
      {{HttpErrorKind::Connect, {"SSL connect error"}, HttpFailureKind::Tls}, HttpFailureKind::Tls},
      {{HttpErrorKind::Connect, {"Could not reach host"}, HttpFailureKind::Dns},
       HttpFailureKind::Dns},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_http_error(c.error), c.kind)
        << (c.error.causes.empty() ? "" : c.error.causes[0]);
  }
}

}  // namespace
}  // namespace kovra::platform
