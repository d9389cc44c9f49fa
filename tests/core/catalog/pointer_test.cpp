/*
 * Pins how a signed catalog document is judged, from the raw bytes and signature to the servers it
 * lists. A fixture describes the document as plain members, turns it into JSON and signs those
 * bytes, so a test changes one member, signs again and passes the result to accept_pointer or
 * check_new_catalog. Results are flattened to text, which lets tables compare an exact refusal
 * together with its payload. The clock is an argument of those calls, so no outcome depends on the
 * real time. The later tests take the helpers for revisions, versions, addresses and decimal
 * numbers on their own.
 */
#include "core/catalog/pointer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/json/log_form.h"
#include "core/snapshot/errors_json.h"
#include "tests/core/crypto/test_signer.h"

namespace kovra::core {
namespace {

using testing::TestSigner;

// Fixed clock in seconds. Nearly all expiries are written as offsets from it, so kNow + 3600
// leaves one hour.
constexpr std::uint64_t kNow = 1'700'000'000;

// The id is used three times: "eu-1" also gives the name "Server eu-1" and the host
// "eu-1.example.net", so a bad id such as "eu 1" spoils the host too. Extra text goes in verbatim
// after the key and needs its own leading comma. Nothing is escaped, so a caller must pass text
// that is valid inside JSON.
std::string server_json(std::string_view id, std::string_view key, std::string_view extra = "") {
  return fmt::format(
      R"({{"id":"{}","name":"Server {}","host":"{}.example.net","port":2302,"query_port":27016,)"
      R"("passport_key":"{}"{}}})",
      id, id, id, key, extra);
}

// The defaults make a document that is current and has a known schema, but the server list starts
// empty, and an empty list is refused. Fixture adds the first entry.
struct Catalog {
  // Raw JSON text, not a number, so a test can write 2 or a quoted "1" and change the type of the
  // member as well as its value.
  std::string schema = "1";
  std::uint64_t revision = 10;
  std::uint64_t expires_at = kNow + 3600;
  std::string extra;  // more members, each with its leading comma
  std::vector<std::string> servers;

  // Doubled braces are fmt's escape for literal ones. The servers are finished JSON texts joined
  // by commas, and an empty list becomes "servers":[].
  [[nodiscard]] std::string json() const {
    return fmt::format(R"({{"schema":{},"revision":{},"expires_at":{}{},"servers":[{}]}})", schema,
                       revision, expires_at, extra, fmt::join(servers, ","));
  }
};

// A signer and a catalog it signs, with one good server.
struct Fixture {
  TestSigner signer;
  // Must stay below signer: members are initialised in the order of declaration, and this
  // initialiser reads the signer's key.
  std::vector<std::string> keys{signer.key_text()};
  Catalog catalog;

  Fixture() { catalog.servers.push_back(server_json("eu-1", keys[0])); }

  struct Signed {
    std::string body;
    std::string sig;
    // The result refers to the strings of this object, so the Signed must outlive it. Tests keep
    // it in a named local or parameter for the length of the call.
    [[nodiscard]] SignedBody view() const { return {body, sig}; }
  };

  // The signature covers exactly the bytes that are returned. Braced initialisers run from left to
  // right, so moving body into the first member would leave the signer with a moved-from string;
  // the copy here is needed.
  [[nodiscard]] Signed sign(const Catalog& c) const {
    std::string body = c.json();
    return {body, signer.sign(body)};
  }
  [[nodiscard]] Signed sign() const { return sign(catalog); }
};

// Keeps just the revision of an accepted document; a refusal keeps its whole payload, for example
// "Rollback { accepted: 11, got: 10 }".
std::string outcome(const std::expected<AcceptedPointer, DocumentError>& r) {
  return r ? fmt::format("accepted {}", r->revision) : log_form(r.error());
}

// The branches are picked at compile time for each alternative of the variant. A new alternative
// needs its own branch, because the lambda has to return a string for whatever it is given.
std::string outcome(const CatalogCheck& c) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        // std::decay_t has removed const and the reference from the type of v; with them left in,
        // none of these comparisons would match.
        if constexpr (std::is_same_v<V, CatalogCheck::Accepted>)
          return fmt::format("Accepted {}", v.pointer.revision);
        if constexpr (std::is_same_v<V, CatalogCheck::Unchanged>)
          return "Unchanged";
        if constexpr (std::is_same_v<V, CatalogCheck::NotNewer>)
          return "NotNewer";
        if constexpr (std::is_same_v<V, CatalogCheck::Refused>)
          return "Refused " + log_form(v.error);
      },
      c.value);
}

// The order fixed here is size, presence of a signature, key, form of the signature, match of the
// signature, then JSON and schema. Inputs with two faults at once show which check comes first.
TEST(VerifySignedBody, ChecksInOrder) {
  Fixture f;
  const std::string key = f.keys[0];
  // Signs before moving: after the move body no longer holds the text that the signature must
  // cover.
  const auto signed_text = [&](std::string body) {
    std::string sig = f.signer.sign(body);
    return std::pair{std::move(body), std::move(sig)};
  };
  // The signature is optional so that a missing one (std::nullopt) and an empty one ("") stay
  // different: the first gives Unsigned, the second BadSignature.
  const auto result = [&](std::string_view body, std::optional<std::string_view> sig,
                          std::string_view k) {
    const auto r = verify_signed_body({body, sig}, k);
    return r ? std::string("ok") : log_form(r.error());
  };

  // The JSON takes 12 bytes and is padded with blanks to 65536, which JSON allows after a value.
  // One more blank makes 65537, so length alone separates the accepted body from the refused one.
  std::string at_limit = R"({"schema":1})";
  at_limit.resize(65536, ' ');
  std::string over_limit = at_limit + " ";
  auto [limit_body, limit_sig] = signed_text(at_limit);
  auto [over_body, over_sig] = signed_text(over_limit);
  EXPECT_EQ(result(limit_body, limit_sig, key), "ok");
  EXPECT_EQ(result(over_body, over_sig, key), "TooLarge");
  // No signature and an unusable key as well, yet the size is what gets reported.
  EXPECT_EQ(result(over_body, std::nullopt, "no key"), "TooLarge");

  auto [body, sig] = signed_text(R"({"schema":1,"x":[1,2]})");
  EXPECT_EQ(result(body, sig, key), "ok");
  EXPECT_EQ(result(body, std::nullopt, key), "Unsigned");
  // A missing signature is reported before the empty key is looked at.
  EXPECT_EQ(result(body, std::nullopt, ""), "Unsigned");
  EXPECT_EQ(result(body, sig, ""), "BadKey");
  EXPECT_EQ(result(body, sig, key.substr(0, 100)), "BadKey");
  EXPECT_EQ(result(body, encode_base64(std::string_view(sig)), key),
            "BadSignature");  // base64, not DER
  EXPECT_EQ(result(body, "", key), "BadSignature");
  // Index 3 is the "c" of "schema", so the changed body also lacks its schema member. Getting
  // SignatureMismatch and not BadField shows that the signature is checked before the content.
  std::string changed = body;
  changed[3] = 'S';
  EXPECT_EQ(result(changed, sig, key), "SignatureMismatch");
  // A new TestSigner brings a different key that is well formed, so the key is accepted as a key
  // and the comparison fails.
  EXPECT_EQ(result(body, sig, TestSigner().key_text()), "SignatureMismatch");

  // Each text is correctly signed, so the schema step alone decides. An unsigned integer other
  // than 1 is an UnknownSchema that carries the number, up to the largest 64-bit value. Any other
  // type, a missing member or a top level that is not an object is a BadField. Text that does not
  // parse as a whole, including "x" after a complete object, is NotJson.
  const std::pair<std::string, std::string> schemas[] = {
      {R"({"schema":1})", "ok"},
      {R"({"schema":2})", "UnknownSchema { schema: 2 }"},
      {R"({"schema":0})", "UnknownSchema { schema: 0 }"},
      {R"({"schema":18446744073709551615})", "UnknownSchema { schema: 18446744073709551615 }"},
      {R"({"schema":"1"})", "BadField { detail: \"schema\" }"},
      {R"({"schema":-1})", "BadField { detail: \"schema\" }"},
      {R"({"schema":1.0})", "BadField { detail: \"schema\" }"},
      {R"({"schema":null})", "BadField { detail: \"schema\" }"},
      {R"({"revision":1})", "BadField { detail: \"schema\" }"},
      {R"([1])", "BadField { detail: \"schema\" }"},
      {R"(1)", "BadField { detail: \"schema\" }"},
      {R"({"schema":1)", "NotJson"},
      {R"({"schema":1} x)", "NotJson"},
      {"", "NotJson"},
  };
  for (const auto& [text, expected] : schemas) {
    auto [b, s] = signed_text(text);
    EXPECT_EQ(result(b, s, key), expected) << text;
  }
}

// The first server has just the required members and shows the defaults; the second sets the
// optional ones and shows that they are carried over.
TEST(AcceptPointer, TakesAGoodCatalog) {
  Fixture f;
  f.catalog.extra =
      fmt::format(R"(,"showcase_key":"{}","min_launcher_version":"0.2.0")", f.keys[0]);
  f.catalog.servers.push_back(server_json(
      "us", f.keys[0],
      R"(,"passport_url":"https://cdn.example/us/pointer.json","min_passport_revision":4,"update_grace_minutes":15)"));
  const auto s = f.sign();
  // std::nullopt says that no revision was accepted before, and a minimum of 0 lets any revision
  // through.
  const auto accepted = accept_pointer(s.view(), f.keys, std::nullopt, 0, kNow);
  // Must be an ASSERT: the lines below dereference the result, which holds no value after a
  // refusal.
  ASSERT_TRUE(accepted) << log_form(accepted.error());
  EXPECT_EQ(accepted->revision, 10u);
  EXPECT_EQ(accepted->expires_at, kNow + 3600);
  EXPECT_EQ(accepted->showcase_key, f.keys[0]);
  EXPECT_EQ(accepted->min_launcher_version, "0.2.0");
  // Stops the test before the indexing below could run past the end. The servers come back in
  // document order.
  ASSERT_EQ(accepted->servers.size(), 2u);
  const Server& eu = accepted->servers[0];
  EXPECT_EQ(eu.id, "eu-1");
  EXPECT_EQ(eu.update_grace_minutes, 60u);  // absent: 60
  EXPECT_EQ(eu.password, std::nullopt);
  EXPECT_EQ(eu.passport_url, std::nullopt);
  const Server& us = accepted->servers[1];
  EXPECT_EQ(us.passport_url, "https://cdn.example/us/pointer.json");
  EXPECT_EQ(us.passport_key, f.keys[0]);
  EXPECT_EQ(us.min_passport_revision, 4u);
  EXPECT_EQ(us.update_grace_minutes, 15u);
  EXPECT_EQ(us.query_port, 27016);
}

// Rows with two faults fix the order: expiry comes before the minimum revision, and the minimum
// before rollback.
TEST(AcceptPointer, RefusesInOrder) {
  // Each change is made before signing, so the signature matches and a refusal comes from the rule
  // that the row is about.
  struct Case {
    const char* what;
    std::function<void(Fixture&)> change;
    // The highest revision taken so far, or std::nullopt for none. An equal revision still passes:
    // 10 against 10 is accepted, 10 against 11 is a Rollback.
    std::optional<std::uint64_t> accepted;
    std::uint64_t minimum;
    std::string result;
  };
  const auto with_url = [](std::string url) {
    // Captures url by value because the returned function runs long after the parameter of
    // with_url is gone.
    return [url](Fixture& f) {
      f.catalog.servers[0] = server_json("eu-1", f.keys[0], R"(,"passport_url":")" + url + "\"");
    };
  };
  // Expiry is exclusive: a document whose expires_at equals the clock is Expired, and one second
  // more is enough. The minimum is inclusive, so revision 10 meets a minimum of 10. Faults of a
  // server entry arrive as the log form of a ConfigError inside the detail of a BadField, hence
  // the doubly escaped quotes.
  const Case cases[] = {
      {"good", [](Fixture&) {}, std::nullopt, 0, "accepted 10"},
      {"expires now", [](Fixture& f) { f.catalog.expires_at = kNow; }, std::nullopt, 0, "Expired"},
      {"expires a second later", [](Fixture& f) { f.catalog.expires_at = kNow + 1; }, std::nullopt,
       0, "accepted 10"},
      {"expired and rolled back", [](Fixture& f) { f.catalog.expires_at = 5; }, 11, 0, "Expired"},
      {"below minimum", [](Fixture&) {}, std::nullopt, 11, "BelowMinimum { min: 11, got: 10 }"},
      {"at minimum", [](Fixture&) {}, std::nullopt, 10, "accepted 10"},
      {"below minimum and rolled back", [](Fixture&) {}, 12, 11,
       "BelowMinimum { min: 11, got: 10 }"},
      {"rolled back by one", [](Fixture&) {}, 11, 0, "Rollback { accepted: 11, got: 10 }"},
      {"at the accepted revision", [](Fixture&) {}, 10, 0, "accepted 10"},
      {"bad showcase key", [](Fixture& f) { f.catalog.extra = R"(,"showcase_key":"AAAA")"; },
       std::nullopt, 0, "BadField { detail: \"showcase_key\" }"},
      {"bad launcher version",
       [](Fixture& f) { f.catalog.extra = R"(,"min_launcher_version":"1.2")"; }, std::nullopt, 0,
       "BadField { detail: \"min_launcher_version\" }"},
      {"no servers", [](Fixture& f) { f.catalog.servers.clear(); }, std::nullopt, 0, "Empty"},
      {"64 servers",
       [](Fixture& f) {
         // The fixture's own server has to go first, or the loop would end at 65 entries.
         f.catalog.servers.clear();
         // The ids s0 to s63 all differ, which keeps the duplicate check out of a test about the
         // count.
         for (int i = 0; i < 64; ++i)
           f.catalog.servers.push_back(server_json(fmt::format("s{}", i), f.keys[0]));
       },
       std::nullopt, 0, "accepted 10"},
      {"65 servers",
       [](Fixture& f) {
         f.catalog.servers.clear();
         // One entry over the limit of 64, each of them valid and unique, so the count is the sole
         // reason to refuse.
         for (int i = 0; i < 65; ++i)
           f.catalog.servers.push_back(server_json(fmt::format("s{}", i), f.keys[0]));
       },
       std::nullopt, 0, "TooMany"},
      {"address without path", with_url("https://cdn.example"), std::nullopt, 0,
       "BadField { detail: \"eu-1.passport_url\" }"},
      {"address ending in a slash", with_url("https://cdn.example/eu/"), std::nullopt, 0,
       "BadField { detail: \"eu-1.passport_url\" }"},
      {"address ending in ..", with_url("https://cdn.example/eu/.."), std::nullopt, 0,
       "BadField { detail: \"eu-1.passport_url\" }"},
      {"address with a query", with_url("https://cdn.example/eu/p.json?v=1"), std::nullopt, 0,
       "BadField { detail: \"eu-1.passport_url\" }"},
      {"plain http", with_url("http://cdn.example/eu/p.json"), std::nullopt, 0,
       "BadField { detail: \"eu-1.passport_url\" }"},
      {"address with user information", with_url("https://u:pw@cdn.example/eu/p.json"),
       std::nullopt, 0, "BadField { detail: \"eu-1.passport_url\" }"},
      {"port 0",
       [](Fixture& f) {
         // Written out by hand because server_json has fixed, valid ports.
         f.catalog.servers[0] =
             R"({"id":"eu-1","name":"EU","host":"h","port":0,"query_port":1,"passport_key":")" +
             f.keys[0] + "\"}";
       },
       std::nullopt, 0, "BadField { detail: \"BadPort { id: \\\"eu-1\\\" }\" }"},
      {"bad passport key in a server",
       [](Fixture& f) { f.catalog.servers[0] = server_json("eu-1", "nope"); }, std::nullopt, 0,
       "BadField { detail: \"BadKey { id: \\\"eu-1\\\" }\" }"},
      {"bad server id", [](Fixture& f) { f.catalog.servers[0] = server_json("eu 1", f.keys[0]); },
       std::nullopt, 0, "BadField { detail: \"BadId { id: \\\"eu 1\\\" }\" }"},
      {"repeated id",
       [](Fixture& f) {
         // A different server stands between the two "eu-1" entries, so comparing neighbours would
         // not be enough to find the repeat.
         f.catalog.servers.push_back(server_json("us", f.keys[0]));
         f.catalog.servers.push_back(server_json("eu-1", f.keys[0]));
       },
       std::nullopt, 0, "Duplicate { id: \"eu-1\" }"},
      {"address checked before the entry",
       [](Fixture& f) {
         // Both the id and the address are bad. The error names passport_url, so addresses are
         // checked before the entry itself is validated.
         f.catalog.servers[0] = server_json("eu 1", f.keys[0], R"(,"passport_url":"https://x")");
       },
       std::nullopt, 0, "BadField { detail: \"eu 1.passport_url\" }"},
      {"schema 2", [](Fixture& f) { f.catalog.schema = "2"; }, std::nullopt, 0,
       "UnknownSchema { schema: 2 }"},
      {"schema as text", [](Fixture& f) { f.catalog.schema = "\"1\""; }, std::nullopt, 0,
       "BadField { detail: \"schema\" }"},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each row keeps one row's change out of the next.
    Fixture f;
    c.change(f);
    const auto s = f.sign();
    EXPECT_EQ(outcome(accept_pointer(s.view(), f.keys, c.accepted, c.minimum, kNow)), c.result)
        << c.what;
  }
}

// An unknown member makes the whole catalog fail, unlike in the built-in list, where
// load_builtin_catalog passes over it.
TEST(AcceptPointer, ReaderFailuresBecomeBadField) {
  Fixture f;
  f.catalog.extra = R"(,"comment":"hi")";
  const auto s = f.sign();
  const auto r = accept_pointer(s.view(), f.keys, std::nullopt, 0, kNow);
  ASSERT_FALSE(r);
  // std::get_if gives null when the error is of another kind, so the pointer is checked before the
  // detail is read. Just the member's name is looked for, which leaves the reader's wording free
  // to change.
  const auto* bad = std::get_if<DocumentError::BadField>(&r.error().value);
  ASSERT_NE(bad, nullptr);
  EXPECT_NE(bad->detail.find("comment"), std::string::npos) << bad->detail;
}

// One key that fits is enough, wherever it stands in the list. If none fits, the refusal comes
// from the first key, so swapping two bad keys changes the error.
TEST(AcceptPointer, TriesEveryKeyAndReportsTheFirstKeysRefusal) {
  Fixture f;
  const auto s = f.sign();
  // Well formed but unrelated to the signature, in contrast to "broken", which is no key at all.
  const std::string other = TestSigner().key_text();
  using Keys = std::vector<std::string>;
  EXPECT_EQ(outcome(accept_pointer(s.view(), Keys{other, f.keys[0]}, std::nullopt, 0, kNow)),
            "accepted 10");
  EXPECT_EQ(outcome(accept_pointer(s.view(), Keys{"broken", f.keys[0]}, std::nullopt, 0, kNow)),
            "accepted 10");
  EXPECT_EQ(outcome(accept_pointer(s.view(), Keys{other, "broken"}, std::nullopt, 0, kNow)),
            "SignatureMismatch");
  EXPECT_EQ(outcome(accept_pointer(s.view(), Keys{"broken", other}, std::nullopt, 0, kNow)),
            "BadKey");
  // With no keys there is no first refusal to report, and BadKey takes its place. That holds even
  // for a body without a signature, which would otherwise be Unsigned.
  EXPECT_EQ(outcome(accept_pointer(s.view(), Keys{}, std::nullopt, 0, kNow)), "BadKey");
  EXPECT_EQ(outcome(accept_pointer({s.body, std::nullopt}, Keys{}, std::nullopt, 0, kNow)),
            "BadKey");
}

// A download wins with a higher revision, or with the same revision and a later expiry. Everything
// else that is valid is Unchanged or NotNewer.
TEST(CheckNewCatalog, ComparesWithTheStoredCopy) {
  Fixture f;
  const auto current = f.sign();
  Catalog later_expiry = f.catalog;
  later_expiry.expires_at += 60;
  // Same revision and same expiry but different bytes: neither identical to the stored copy nor
  // ahead of it.
  Catalog same_expiry_other_bytes = f.catalog;
  same_expiry_other_bytes.extra = R"(,"min_launcher_version":"0.0.1")";
  Catalog newer = f.catalog;
  newer.revision = 11;
  // Revision 11 expires 100 seconds earlier than revision 10 and still wins, so expiry matters
  // just between equal revisions.
  newer.expires_at -= 100;
  Catalog older = f.catalog;
  older.revision = 9;
  // The highest revision of all, but one second past its expiry. It is refused as a download and
  // ignored as a stored copy.
  Catalog expired = f.catalog;
  expired.revision = 12;
  expired.expires_at = kNow - 1;

  // The stored copy is taken by value, so its strings live until the call returns and stored_view
  // can refer to them.
  const auto check = [&](const Fixture::Signed& download, std::optional<Fixture::Signed> stored,
                         std::optional<std::uint64_t> accepted = std::nullopt,
                         std::uint64_t minimum = 0) {
    std::optional<SignedBody> stored_view;
    if (stored)
      stored_view = stored->view();
    return outcome(
        check_new_catalog(download.view(), stored_view, f.keys, accepted, minimum, kNow));
  };

  EXPECT_EQ(check(current, std::nullopt), "Accepted 10");
  EXPECT_EQ(check(current, current), "Unchanged");
  EXPECT_EQ(check(f.sign(later_expiry), current), "Accepted 10");
  // The same two documents as in the line above with their roles swapped.
  EXPECT_EQ(check(current, f.sign(later_expiry)), "NotNewer");
  EXPECT_EQ(check(f.sign(same_expiry_other_bytes), current), "NotNewer");
  EXPECT_EQ(check(f.sign(newer), current), "Accepted 11");
  EXPECT_EQ(check(f.sign(older), current), "NotNewer");       // the stored one is higher
  // Here revision 9 also falls below the accepted 10. That rollback is reported as NotNewer and
  // not as a refusal.
  EXPECT_EQ(check(f.sign(older), current, 10), "NotNewer");   // rollback
  EXPECT_EQ(check(current, f.sign(expired)), "Accepted 10");  // the stored one no longer counts
  EXPECT_EQ(check(f.sign(expired), current), "Refused Expired");
  // A stored copy that fails its own checks counts as absent, so a damaged one cannot block a good
  // download.
  EXPECT_EQ(check(current, Fixture::Signed{"garbage", "x"}), "Accepted 10");

  // The same body with another signature is no longer "unchanged", but not newer either.
  Fixture::Signed resigned = current;
  resigned.sig = f.signer.sign(current.body);
  // Signing the same text twice may or may not give the same bytes, depending on the signer. With
  // equal bytes the result would rightly be Unchanged, so the check is skipped.
  if (resigned.sig != current.sig) {
    EXPECT_EQ(check(resigned, current), "NotNewer");
  }
  // The body equals the stored one, but the signature is still checked first: equal content does
  // not excuse a bad signature.
  EXPECT_EQ(check(Fixture::Signed{current.body, "junk"}, current), "Refused BadSignature");
}

// A signed document with an unknown schema is still read for its revision and expiry. The usual
// rules go first, so an old document of a newer format is NotNewer, and UnknownSchema is left for
// one that would otherwise count.
TEST(CheckNewCatalog, LooksIntoANewerFormat) {
  Fixture f;
  const auto check = [&](std::string body, std::optional<std::uint64_t> accepted = std::nullopt,
                         std::uint64_t minimum = 0) {
    const std::string sig = f.signer.sign(body);
    return outcome(check_new_catalog({body, sig}, std::nullopt, f.keys, accepted, minimum, kNow));
  };
  const std::string until = std::to_string(kNow + 10);
  EXPECT_EQ(check(R"({"schema":2,"revision":12,"expires_at":)" + until + "}"),
            "Refused UnknownSchema { schema: 2 }");
  // Revision 12 is behind the accepted 13, so the schema does not come up. With 12 accepted, in
  // the next check, it does.
  EXPECT_EQ(check(R"({"schema":2,"revision":12,"expires_at":)" + until + "}", 13), "NotNewer");
  EXPECT_EQ(check(R"({"schema":2,"revision":12,"expires_at":)" + until + "}", 12),
            "Refused UnknownSchema { schema: 2 }");
  EXPECT_EQ(check(R"({"schema":2,"revision":12,"expires_at":)" + until + "}", std::nullopt, 13),
            "Refused BelowMinimum { min: 13, got: 12 }");
  // Expired and rolled back at once: expiry is again looked at first.
  EXPECT_EQ(check(R"({"schema":2,"revision":12,"expires_at":)" + std::to_string(kNow) + "}", 13),
            "Refused Expired");
  // Without a usable revision and expiry the rules cannot be applied, so the member at fault is
  // named in place of the schema.
  EXPECT_EQ(check(R"({"schema":2,"revision":12})"), "Refused BadField { detail: \"expires_at\" }");
  EXPECT_EQ(check(R"({"schema":2,"revision":"12","expires_at":)" + until + "}"),
            "Refused BadField { detail: \"revision\" }");
  EXPECT_EQ(check(R"({"schema":2,"expires_at":)" + until + "}"),
            "Refused BadField { detail: \"revision\" }");
}

// rollback_check takes the revision and the accepted one; revision_check takes the minimum between
// them. Both errors carry the limit first and the revision found second.
TEST(RevisionRules, BelowMinimumThenRollback) {
  EXPECT_TRUE(rollback_check(5, std::nullopt));
  EXPECT_TRUE(rollback_check(5, 5));
  EXPECT_EQ(rollback_check(4, 5), std::unexpected(DocumentError(DocumentError::Rollback{5, 4})));
  // Revision 4 is below the minimum 6 and the accepted 5; the minimum is reported.
  EXPECT_EQ(revision_check(4, 6, 5),
            std::unexpected(DocumentError(DocumentError::BelowMinimum{6, 4})));
  EXPECT_TRUE(revision_check(6, 6, 6));
}

// Exactly three decimal numbers without signs, blanks or leading zeros. Each must fit 64 bits:
// 18446744073709551615 is taken and one more is refused.
TEST(ParseDottedVersion, TakesThreeCanonicalNumbers) {
  struct Case {
    std::string_view text;
    std::optional<DottedVersion> version;
  };
  const Case cases[] = {
      {"0.1.5", DottedVersion{0, 1, 5}},
      {"10.0.0", DottedVersion{10, 0, 0}},
      {"18446744073709551615.0.1", DottedVersion{18446744073709551615ull, 0, 1}},
      {"18446744073709551616.0.1", std::nullopt},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.02.3", std::nullopt},
      {"1.2.3.", std::nullopt},
      {".1.2", std::nullopt},
      {"1..2", std::nullopt},
      {"+1.2.3", std::nullopt},
      {"-1.2.3", std::nullopt},
      {" 1.2.3", std::nullopt},
      {"1.2.3 ", std::nullopt},
      {"1.2.x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_dotted_version(c.text), c.version) << "text: " << c.text;
  }
}

// Returns the required version when the current one falls short, otherwise nothing. In text order
// "0.1.10" would sort before "0.1.5"; compared by number, 10 is above 5 and the requirement is
// returned.
TEST(VersionIfNewer, ComparesNumerically) {
  using Opt = std::optional<std::string>;
  struct Case {
    std::string_view current;
    Opt required;
    Opt result;
  };
  const Case cases[] = {
      {"0.1.5", "0.1.10", "0.1.10"},     {"0.1.5", "0.1.5", std::nullopt},
      {"0.1.10", "0.1.9", std::nullopt}, {"1.0.0", "0.9.9", std::nullopt},
      {"0.9.9", "1.0.0", "1.0.0"},       {"0.1.5", std::nullopt, std::nullopt},
      {"dev", "0.1.0", "0.1.0"},  // an unreadable own version does not meet a requirement
      {"0.1.5", "1.2", "1.2"},    // nor does an unreadable requirement
  };
  for (const auto& c : cases) {
    EXPECT_EQ(version_if_newer(c.current, c.required), c.result)
        << c.current << " vs " << c.required.value_or("-");
  }
}

TEST(FollowableHttpsUrl, NeedsAHostAndAFileName) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"https://cdn.example.net/eu-1/pointer.json", true},
      {"https://h/p", true},
      {"https://cdn.example.net/pointer.json", true},
      {"https://cdn.example.net", false},  // host only
      {"https://cdn.example.net/", false},
      {"https://cdn.example.net/eu-1/", false},
      {"https://cdn.example.net/eu-1/..", false},
      {"https://cdn.example.net/eu-1/.", false},
      {"https://cdn.example.net/eu-1/...", true},
      {"https:///pointer.json", false},
      {"http://cdn.example.net/pointer.json", false},
      {"HTTPS://cdn.example.net/pointer.json", false},
      {"https://cdn.example.net/pointer.json?x=1", false},
      {"https://cdn.example.net/pointer.json#top", false},
      {"https://cdn.example.net\\pointer.json", false},
      {"https://cdn.example.net/a b.json", false},
      {"https://cdn.example.net/a\tb.json", false},
      {"https://cdn.example.net/a\x7f.json", false},
      {"https://cdn.example.net/caf\xc3\xa9.json", false},
      {"https://", false},
      // User information would reach the server as credentials.
      {"https://user:pw@cdn.example.net/pointer.json", false},
      {"https://user@cdn.example.net/pointer.json", false},
      {"https://@cdn.example.net/pointer.json", false},
      {"https://cdn.example.net@evil.example/pointer.json", false},
      {"https://cdn.example.net/@eu-1/pointer@2.json", true},  // "@" in the path is no user
      {"https://h/" + std::string(502, 'a'), true},            // 512 bytes
      {"https://h/" + std::string(503, 'a'), false},           // 513 bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_followable_https_url(c.text), c.accepted) << "url: " << c.text;
    // Both functions must agree on each address; one answers yes or no, the other explains the
    // refusal.
    EXPECT_EQ(check_https_url(c.text).has_value(), c.accepted) << "url: " << c.text;
  }
  // The bare field name is reported here. accept_pointer's error puts the server id in front, as
  // in "eu-1.passport_url".
  EXPECT_EQ(check_https_url("https://x"),
            std::unexpected(DocumentError(DocumentError::BadField{"passport_url"})));
}

// One text for each number: no sign, blank or leading zero, and "0" itself is allowed. Length
// alone does not decide overflow, since 18446744073709551615 and 99999999999999999999 both have 20
// digits and just the first fits.
TEST(ParseDecimalU64, IsCanonical) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"1559212036", 1559212036},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"123456789012345678901", std::nullopt},  // 21 digits
      {"0123", std::nullopt},
      {"00", std::nullopt},
      {"12a", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_decimal_u64(c.text), c.value) << "text: " << c.text;
  }
}

}  // namespace
}  // namespace kovra::core
