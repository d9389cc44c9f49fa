/*
 * Checks that a signed document is opened into its header or refused with one named problem. A
 * case starts from a valid header written as JSON text, changes a field or two, signs the text and
 * puts payload and signature as base64 into an envelope. The outcome is then compared as a short
 * string, so one table can hold successes and refusals. Where an input has two faults, the
 * expected name fixes which check comes first. The last test covers the path built from an
 * instance name.
 */
#include "core/catalog/signed.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/encoding/base64.h"
#include "core/json/log_form.h"
#include "core/snapshot/community_json.h"
#include "core/snapshot/errors_json.h"
#include "tests/core/crypto/test_signer.h"

namespace kovra::core {
namespace {

using testing::make_envelope;
using testing::TestSigner;

// Each field holds raw JSON text, so strings carry their own quotes. This lets a case write a
// value of the wrong kind, such as null or 1.0, without a second builder.
struct HeaderText {
  std::string schema = "\"world\"";
  std::string version = "1";
  std::string instance = "\"eu-1\"";
  std::string observed = "\"2024-05-01T10:00:00Z\"";
  std::string published = "\"2024-05-01T10:00:30.5Z\"";
  std::string data = R"({"sky":"rain"})";

  // Doubled braces are literal braces to fmt. The fields go in unescaped and unchecked, so broken
  // text reaches the code under test as written.
  [[nodiscard]] std::string json() const {
    return fmt::format(
        R"({{"schema":{},"version":{},"instance":{},"observedAt":{},"publishedAt":{},"data":{}}})",
        schema, version, instance, observed, published, data);
  }
};

// Shows only schema and version on success; a change in another header field has to be checked on
// the document itself, as the next test does.
std::string outcome(const std::expected<OpenedDocument, FeedProblem>& r) {
  return r ? fmt::format("opened {} v{}", r->schema, r->version) : log_form(r.error());
}

TEST(OpenSignedDocument, YieldsTheVerifiedHeader) {
  TestSigner signer;
  const auto opened = open_signed_document(make_envelope(signer, HeaderText{}.json()),
                                           signer.key_text(), "world", {1, 1});
  ASSERT_TRUE(opened) << log_form(opened.error());
  EXPECT_EQ(opened->schema, "world");
  EXPECT_EQ(opened->instance, "eu-1");
  EXPECT_EQ(opened->version, 1u);
  EXPECT_EQ(opened->observed_at, 1714557600u);
  // The published text ends in 30.5 seconds and is read as 1714557630, exactly 30 after the
  // observed time: the fraction is dropped.
  EXPECT_EQ(opened->published_at, 1714557630u);
  EXPECT_EQ(opened->data, json::Value(json::Object{{"sky", json::Value("rain")}}));
}

// The order matters as callers see one problem only: an empty key is reported before a junk
// document, a wrong schema before a version of 9, and a version of 5 before an unreadable time.
TEST(OpenSignedDocument, RefusesInOrder) {
  TestSigner signer;
  const std::string key = signer.key_text();
  const auto sealed = [&](const HeaderText& h) { return make_envelope(signer, h.json()); };
  // Inserts both texts as they are, unlike make_envelope, so a case can damage the base64 or pair
  // a payload with a foreign signature.
  const auto envelope = [](std::string payload, std::string sig) {
    return fmt::format(R"({{"payload":"{}","sig":"{}"}})", payload, sig);
  };
  const std::string payload = HeaderText{}.json();
  const std::string payload64 = encode_base64(std::string_view(payload));
  const std::string sig64 = encode_base64(std::string_view(signer.sign(payload)));
  std::string wrapped = payload64;
  wrapped.insert(8, "\\n");  // a JSON escape: the text holds a line break
  // Two characters from the URL-safe alphabet replace two others. The length stays the same, so
  // the alphabet alone is at fault.
  std::string url_safe = payload64;
  url_safe[4] = '-';
  url_safe[5] = '_';

  struct Case {
    const char* what;
    std::string bytes;
    std::string key;
    std::string result;
  };
  // Applies the change to a fresh default header, so no case sees the edits of another.
  const auto header = [](std::function<void(HeaderText&)> change) {
    HeaderText h;
    change(h);
    return h;
  };
  // The two signature cases differ in stage: "***" is not base64 and fails as an envelope, while
  // "AAAA" decodes to three bytes and fails only as a signature. An envelope may be an object in
  // either key order or an array of payload then signature, but an extra key is refused. Version 0
  // lies below the range and is BadData, not NewerVersion.
  const Case cases[] = {
      {"good", sealed({}), key, "opened world v1"},
      {"empty key before a bad document", "junk", "", "NoKey"},
      {"key of another curve", sealed({}), "MFYwEAYHKoZIzj0CAQYFK4EEAAoDQgAE", "NoKey"},
      {"not JSON", "junk", key, "NotEnvelope"},
      {"extra key", R"({"payload":"e30=","sig":"e30=","kid":"1"})", key, "NotEnvelope"},
      {"fields reversed", fmt::format(R"({{"sig":"{}","payload":"{}"}})", sig64, payload64), key,
       "opened world v1"},
      {"as an array", fmt::format(R"(["{}","{}"])", payload64, sig64), key, "opened world v1"},
      {"payload with a line break", envelope(wrapped, sig64), key, "NotEnvelope"},
      {"URL-safe payload", envelope(url_safe, sig64), key, "NotEnvelope"},
      {"sig not base64", envelope(payload64, "***"), key, "NotEnvelope"},
      {"sig not DER", envelope(payload64, "AAAA"), key, "BadSignature"},
      {"another key", sealed({}), TestSigner().key_text(), "BadSignature"},
      {"payload not JSON", make_envelope(signer, "not json"), key, "BadData"},
      {"schema World", sealed(header([](HeaderText& h) { h.schema = "\"World\""; })), key,
       "WrongSchema"},
      {"schema before version",
       sealed(header([](HeaderText& h) { h.schema = "\"x\"", h.version = "9"; })), key,
       "WrongSchema"},
      {"version 2", sealed(header([](HeaderText& h) { h.version = "2"; })), key, "NewerVersion"},
      {"version 0", sealed(header([](HeaderText& h) { h.version = "0"; })), key, "BadData"},
      {"version as float", sealed(header([](HeaderText& h) { h.version = "1.0"; })), key,
       "BadData"},
      {"30 February",
       sealed(header([](HeaderText& h) { h.observed = "\"2024-02-30T10:00:00Z\""; })), key,
       "BadData"},
      {"offset instead of Z",
       sealed(header([](HeaderText& h) { h.published = "\"2024-05-01T10:00:00+00:00\""; })), key,
       "BadData"},
      {"bad times and newer version",
       sealed(header([](HeaderText& h) { h.version = "5", h.observed = "\"x\""; })), key,
       "NewerVersion"},
      {"no data",
       make_envelope(
           signer,
           R"({"schema":"world","version":1,"observedAt":"2024-05-01T10:00:00Z","publishedAt":"2024-05-01T10:00:00Z"})"),
       key, "BadData"},
      {"no instance is fine here", sealed(header([](HeaderText& h) { h.instance = "null"; })), key,
       "opened world v1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(open_signed_document(c.bytes, c.key, "world", {1, 1})), c.result) << c.what;
  }
}

// With the range {1, 2} both ends open; 3 is above it and gives NewerVersion, 0 is below it and
// gives BadData.
TEST(OpenSignedDocument, ReadsTheCallersVersionRange) {
  TestSigner signer;
  HeaderText h;
  // Must equal the schema asked for below, or the rows would stop at WrongSchema before the
  // version is looked at.
  h.schema = "\"news\"";
  for (const auto& [version, expected] : {std::pair{"1", "opened news v1"},
                                          {"2", "opened news v2"},
                                          {"3", "NewerVersion"},
                                          {"0", "BadData"}}) {
    h.version = version;
    EXPECT_EQ(outcome(open_signed_document(make_envelope(signer, h.json()), signer.key_text(),
                                           "news", {1, 2})),
              expected)
        << version;
  }
}

// The signature covers the payload's bytes as sent: a header that reads the same but is written
// differently is not covered by it.
TEST(OpenSignedDocument, VerifiesThePayloadBytesAsSent) {
  TestSigner signer;
  const std::string payload = HeaderText{}.json();
  const std::string spaced = payload + " ";
  // The payload sent has the trailing space, the signed text does not. Both parts are valid
  // base64, so the refusal comes from the signature check.
  const std::string bytes =
      fmt::format(R"({{"payload":"{}","sig":"{}"}})", encode_base64(std::string_view(spaced)),
                  encode_base64(std::string_view(signer.sign(payload))));
  EXPECT_EQ(outcome(open_signed_document(bytes, signer.key_text(), "world", {1, 1})),
            "BadSignature");
}

// The accepted names use ASCII letters, digits, hyphen and underscore, up to 100 bytes. A name
// such as ".." must give no path, since "instances/../world.json" would leave the folder.
TEST(InstanceDocumentPath, KeepsTheInstanceInsideItsFolder) {
  struct Case {
    std::string instance;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"eu-1", "instances/eu-1/world.json"},
      {"EU_1-b", "instances/EU_1-b/world.json"},
      {std::string(100, 'a'), "instances/" + std::string(100, 'a') + "/world.json"},
      {std::string(101, 'a'), std::nullopt},
      {"", std::nullopt},
      {"eu/1", std::nullopt},
      {"..", std::nullopt},
      {"eu.1", std::nullopt},
      {"eu 1", std::nullopt},
      {"eu%2F1", std::nullopt},
      {"\xc3\xa9u", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instance_document_path(c.instance, "world.json"), c.path)
        << "instance: " << c.instance;
  }
}

}  // namespace
}  // namespace kovra::core
