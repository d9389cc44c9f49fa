/*
 * Checks the path from a small pointer file to an accepted passport: reading the pointer, deriving
 * the passport and signature addresses from its revision, checking the head against that revision,
 * and accepting the full document. A builder with valid defaults makes the passport text, and a
 * fixture signs it and supplies the matching context. Each case then changes one or a few things,
 * so the expected refusal can be traced to them. Results are compared mostly as log texts, which
 * fixes both the kind of refusal and its details.
 */
#include "core/catalog/passport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/json/log_form.h"
#include "core/snapshot/errors_json.h"
#include "tests/core/crypto/test_signer.h"

namespace kovra::core {
namespace {

using testing::TestSigner;

// The ids count up from 1000 and the manifests from 7000, so no id repeats and a long list can
// test the size limit without meeting the duplicate check. A count of 0 gives "[]".
std::string mods_json(std::size_t count) {
  std::vector<std::string> mods;
  for (std::size_t i = 0; i < count; ++i)
    mods.push_back(fmt::format(R"({{"id":"{}","manifest":"{}"}})", 1000 + i, 7000 + i));
  return "[" + fmt::format("{}", fmt::join(mods, ",")) + "]";
}

// A valid passport whose parts can be replaced one at a time. The schema and mods are pasted as
// raw JSON, so "2" becomes the number 2. The server and build are placed between quotes, so an
// escape such as \t in them is decoded by the JSON reader. The extra text follows the last member
// and must begin with a comma.
struct Passport {
  std::string schema = "1";
  std::string server = "eu-1";
  std::string build = "1.25.158593";
  std::uint64_t revision = 7;
  std::string mods = mods_json(2);
  std::string extra;

  [[nodiscard]] std::string json() const {
    return fmt::format(R"({{"schema":{},"server":"{}","build":"{}","revision":{},"mods":{}{}}})",
                       schema, server, build, revision, mods, extra);
  }
};

struct PassportFixture {
  TestSigner signer;
  // The signer has to be declared before the context, because members are initialised in that
  // order and the context takes its key from the signer.
  PassportContext context{"eu-1", signer.key_text(), 0, std::nullopt};

  // Signs exactly the bytes it passes on, so a refusal seen here comes from the contents or the
  // context and not from a mismatched signature.
  [[nodiscard]] std::string accept(const std::string& body) const {
    const std::string sig = signer.sign(body);
    const auto r = accept_passport({body, sig}, context);
    return r ? fmt::format("accepted {} with {} mods", r->revision, r->mods.size())
             : log_form(r.error());
  }
  [[nodiscard]] std::string head(const std::string& body, std::uint64_t pointer_revision) const {
    const std::string sig = signer.sign(body);
    const auto r = check_passport_head({body, sig}, context, pointer_revision);
    return r ? fmt::format("accepted {}", r->revision) : log_form(r.error());
  }
};

TEST(ReadPassportPointer, ChecksSizeJsonAndSchema) {
  const auto result = [](std::string_view bytes) {
    const auto r = read_passport_pointer(bytes);
    return r ? fmt::format("revision {}", r->revision) : log_form(r.error());
  };
  // Spaces after the JSON value are allowed, so padding brings a valid pointer to exactly 1024
  // bytes. One more space makes 1025 and is refused for size alone.
  std::string at_limit = R"({"schema":1,"revision":7})";
  at_limit.resize(1024, ' ');
  EXPECT_EQ(result(at_limit), "revision 7");
  EXPECT_EQ(result(at_limit + " "), "TooLarge");
  EXPECT_EQ(result("{"), "NotJson");
  EXPECT_EQ(result(R"({"schema":2,"revision":7})"),
            "BadField { detail: \"schema\" }");  // not UnknownSchema
  EXPECT_EQ(result(R"({"schema":"1","revision":7})"), "BadField { detail: \"schema\" }");
  EXPECT_EQ(result(R"({"revision":7})"), "BadField { detail: \"schema\" }");
  EXPECT_EQ(result(R"({"schema":1})"), "BadField { detail: \"missing field `revision`\" }");
  // Pointers are read strictly: a member that is not known refuses the whole file. The exact
  // message is left open here, only its kind is fixed.
  const auto extra = read_passport_pointer(R"({"schema":1,"revision":7,"note":""})");
  ASSERT_FALSE(extra);
  EXPECT_TRUE(std::holds_alternative<DocumentError::BadField>(extra.error().value));
}

// Only the part after the last slash is replaced, and the revision may be as large as 64 bits
// allow. An address that ends in a slash, has a query, uses plain http or carries user details is
// refused, each time with the same error.
TEST(PassportUrls, ReplaceTheLastSegment) {
  EXPECT_EQ(passport_urls("https://cdn.example/eu-1/pointer.json", 7),
            (PassportUrls{"https://cdn.example/eu-1/passport-7.json",
                          "https://cdn.example/eu-1/passport-7.sig"}));
  EXPECT_EQ(passport_urls("https://cdn.example/p", 18446744073709551615ull)->passport,
            "https://cdn.example/passport-18446744073709551615.json");
  const auto refused = std::unexpected(DocumentError(DocumentError::BadField{"passport_url"}));
  EXPECT_EQ(passport_urls("https://cdn.example/eu-1/", 7), refused);
  EXPECT_EQ(passport_urls("https://cdn.example/eu-1/pointer.json?x=1", 7), refused);
  EXPECT_EQ(passport_urls("http://cdn.example/eu-1/pointer.json", 7), refused);
  EXPECT_EQ(passport_urls("https://user:pw@cdn.example/eu-1/pointer.json", 7), refused);
  EXPECT_EQ(passport_urls("https://user@cdn.example/eu-1/pointer.json", 7), refused);
}

TEST(AcceptPassport, RefusesInOrder) {
  struct Case {
    const char* what;
    std::function<void(Passport&, PassportContext&)> change;
    std::string result;
  };
  // The returned function keeps its own copy of the text, since it is called long after this
  // parameter is gone.
  const auto mods = [](std::string json) {
    return [json](Passport& p, PassportContext&) { p.mods = json; };
  };
  // Each row starts from a valid passport. The build must have 1 to 64 characters without control
  // characters, though a space is fine. An id must be a decimal number that fits 64 bits, without
  // leading zeros, and "0" itself passes. Entries are checked one by one, so a repeat is reported
  // before a bad id that follows it, but the repeating entry's own manifest is checked before the
  // repeat. The details are quoted twice, once around the id and once around the whole text, hence
  // the stacked backslashes.
  const Case cases[] = {
      {"good", [](Passport&, PassportContext&) {}, "accepted 7 with 2 mods"},
      {"no key", [](Passport&, PassportContext& c) { c.passport_key.clear(); }, "BadKey"},
      {"schema 2", [](Passport& p, PassportContext&) { p.schema = "2"; },
       "UnknownSchema { schema: 2 }"},
      {"other server", [](Passport& p, PassportContext&) { p.server = "us-1"; }, "WrongServer"},
      {"server differing in case", [](Passport& p, PassportContext&) { p.server = "EU-1"; },
       "WrongServer"},
      {"build of 64", [](Passport& p, PassportContext&) { p.build = std::string(64, 'b'); },
       "accepted 7 with 2 mods"},
      {"build of 65", [](Passport& p, PassportContext&) { p.build = std::string(65, 'b'); },
       "BadField { detail: \"build\" }"},
      {"build with a space", [](Passport& p, PassportContext&) { p.build = "1.25 exp"; },
       "accepted 7 with 2 mods"},
      {"build with a tab", [](Passport& p, PassportContext&) { p.build = "1.25\\t"; },
       "BadField { detail: \"build\" }"},
      {"empty build", [](Passport& p, PassportContext&) { p.build = ""; },
       "BadField { detail: \"build\" }"},
      {"build with a C1 control", [](Passport& p, PassportContext&) { p.build = "1\\u0085"; },
       "BadField { detail: \"build\" }"},
      {"below minimum", [](Passport&, PassportContext& c) { c.min_revision = 8; },
       "BelowMinimum { min: 8, got: 7 }"},
      {"at the accepted revision", [](Passport&, PassportContext& c) { c.accepted_revision = 7; },
       "accepted 7 with 2 mods"},
      {"one below the accepted", [](Passport&, PassportContext& c) { c.accepted_revision = 8; },
       "Rollback { accepted: 8, got: 7 }"},
      {"no mods", mods("[]"), "Empty"},
      {"256 mods", mods(mods_json(256)), "accepted 7 with 256 mods"},
      {"257 mods", mods(mods_json(257)), "TooMany"},
      {"id of 21 digits", mods(R"([{"id":"123456789012345678901","manifest":"1"}])"),
       "BadField { detail: \"id: \\\"123456789012345678901\\\"\" }"},
      {"id with a leading zero", mods(R"([{"id":"0123","manifest":"1"}])"),
       "BadField { detail: \"id: \\\"0123\\\"\" }"},
      {"id with a letter", mods(R"([{"id":"12a","manifest":"1"}])"),
       "BadField { detail: \"id: \\\"12a\\\"\" }"},
      {"id with a quote", mods(R"([{"id":"1\"","manifest":"1"}])"),
       "BadField { detail: \"id: \\\"1\\\\\\\"\\\"\" }"},
      {"id 0", mods(R"([{"id":"0","manifest":"0"}])"), "accepted 7 with 1 mods"},
      {"largest id", mods(R"([{"id":"18446744073709551615","manifest":"1"}])"),
       "accepted 7 with 1 mods"},
      {"id over 64 bits", mods(R"([{"id":"18446744073709551616","manifest":"1"}])"),
       "BadField { detail: \"id: \\\"18446744073709551616\\\"\" }"},
      {"bad manifest", mods(R"([{"id":"1","manifest":""}])"),
       "BadField { detail: \"manifest: \\\"\\\"\" }"},
      {"repeated mod",
       mods(R"([{"id":"1","manifest":"1"},{"id":"2","manifest":"1"},{"id":"1","manifest":"2"}])"),
       "Duplicate { id: \"1\" }"},
      {"bad id after a repeat",
       mods(R"([{"id":"1","manifest":"1"},{"id":"1","manifest":"1"},{"id":"x","manifest":"1"}])"),
       "Duplicate { id: \"1\" }"},
      {"repeat with a bad manifest",
       mods(R"([{"id":"1","manifest":"1"},{"id":"1","manifest":"x"}])"),
       "BadField { detail: \"manifest: \\\"x\\\"\" }"},
  };
  // The fixture and the passport are made anew for each row because a change may alter either one,
  // and a raised minimum must not reach the next row.
  for (const auto& c : cases) {
    PassportFixture f;
    Passport p;
    c.change(p, f.context);
    EXPECT_EQ(f.accept(p.json()), c.result) << c.what;
  }
}

TEST(AcceptPassport, KeepsTheModsInOrder) {
  PassportFixture f;
  Passport p;
  p.mods =
      R"([{"id":"1559212036","manifest":"8230414537011138339"},{"id":"1564026768","manifest":"1"}])";
  // The body and its signature are kept so that the same bytes can be tried again below with
  // another key and with no signature.
  const std::string body = p.json();
  const std::string sig = f.signer.sign(body);
  const auto r = accept_passport({body, sig}, f.context);
  ASSERT_TRUE(r);
  EXPECT_EQ(
      *r,
      (AcceptedPassport{
          "eu-1", "1.25.158593", {{"1559212036", "8230414537011138339"}, {"1564026768", "1"}}, 7}));
  // A valid signature by another key, and an unsigned copy, are refused.
  f.context.passport_key = TestSigner().key_text();
  EXPECT_EQ(accept_passport({body, sig}, f.context),
            std::unexpected(DocumentError(DocumentError::SignatureMismatch{})));
  EXPECT_EQ(accept_passport({body, std::nullopt}, f.context),
            std::unexpected(DocumentError(DocumentError::Unsigned{})));
}

// Errors from the JSON reader itself are matched only by their start and the name of the offending
// member, not by their full wording. A number where the id should be text also ends as BadField.
TEST(AcceptPassport, ReaderFailuresBecomeBadField) {
  PassportFixture f;
  Passport p;
  p.extra = R"(,"note":"x")";
  const auto unknown_key = f.accept(p.json());
  EXPECT_TRUE(unknown_key.starts_with("BadField")) << unknown_key;
  EXPECT_NE(unknown_key.find("note"), std::string::npos) << unknown_key;
  p.extra.clear();
  p.mods = R"([{"id":1,"manifest":"1"}])";
  EXPECT_TRUE(f.accept(p.json()).starts_with("BadField")) << f.accept(p.json());
}

// In the last step the revision is still 8 while the pointer says 7, and yet WrongServer is
// reported: the server is checked before the revision.
TEST(CheckPassportHead, MustBeThePointersRevision) {
  PassportFixture f;
  Passport p;
  EXPECT_EQ(f.head(p.json(), 7), "accepted 7");
  p.revision = 8;
  EXPECT_EQ(f.head(p.json(), 7), "BadField { detail: \"revision 8 in passport-7\" }");
  p.server = "us";
  EXPECT_EQ(f.head(p.json(), 7), "WrongServer");
}

TEST(CheckPassportHead, LooksIntoANewerFormat) {
  PassportFixture f;
  const auto head = [&](std::string body, std::uint64_t pointer, std::uint64_t minimum = 0,
                        std::optional<std::uint64_t> accepted = std::nullopt) {
    // Both limits are set again on each call, so a minimum or an accepted revision from one call
    // cannot affect the next.
    f.context.min_revision = minimum;
    f.context.accepted_revision = accepted;
    return f.head(std::move(body), pointer);
  };
  // A passport in a newer format still has its server and revision read, and a fault in either is
  // reported ahead of UnknownSchema. With revision 7, a pointer of 8, a minimum of 8 or an
  // accepted revision of 9 each gives its own refusal, while an accepted revision of 7 lets the
  // format error through. Unknown members are tolerated here. The schema must be a number for
  // this: the text "3" is simply a bad field.
  const std::string newer = R"({"schema":3,"server":"eu-1","revision":7,"whatever":[1]})";
  EXPECT_EQ(head(newer, 7), "UnknownSchema { schema: 3 }");
  EXPECT_EQ(head(newer, 8), "BadField { detail: \"revision in passport-8\" }");
  EXPECT_EQ(head(newer, 7, 8), "BelowMinimum { min: 8, got: 7 }");
  EXPECT_EQ(head(newer, 7, 0, 9), "Rollback { accepted: 9, got: 7 }");
  EXPECT_EQ(head(newer, 7, 0, 7), "UnknownSchema { schema: 3 }");
  EXPECT_EQ(head(R"({"schema":3,"server":"us","revision":7})", 7), "WrongServer");
  EXPECT_EQ(head(R"({"schema":3,"revision":7})", 7), "WrongServer");
  EXPECT_EQ(head(R"({"schema":3,"server":"eu-1","revision":"7"})", 7),
            "BadField { detail: \"revision in passport-7\" }");
  // Refusals other than the format stand as they are.
  EXPECT_EQ(head(R"({"schema":"3","server":"eu-1","revision":7})", 7),
            "BadField { detail: \"schema\" }");
}

}  // namespace
}  // namespace kovra::core
