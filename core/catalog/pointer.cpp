/*
 * Turns the signed bytes of a catalog into an accepted server list, or into one specific refusal.
 * The work has two stages: check_pointer_bytes settles all that follows from the bytes and the
 * keys, and finish_pointer then adds the clock and the revision limits, so the first result can be
 * kept and finished again later. check_new_catalog runs both stages on a download and then weighs
 * it against the stored copy. The small parsers and rules below them serve these stages. No
 * function here keeps state between calls.
 */
#include "core/catalog/pointer.h"

#include <algorithm>
#include <limits>

#include "core/catalog/server.h"
#include "core/crypto/signature.h"
#include "core/json/json.h"
#include "core/json/log_form.h"
#include "core/records/catalog.h"
#include "core/records/catalog_json.h"
#include "core/snapshot/errors_json.h"

namespace kovra::core {
namespace {

// Counted in bytes, and the limit itself still passes: 65536 is accepted, 65537 is TooLarge.
constexpr std::size_t kMaxSignedBody = 65536;
constexpr std::size_t kMaxCatalogServers = 64;

// Takes the raw document by value because its strings are moved into the result. One bad entry
// refuses the whole list, so a caller never gets part of a catalog.
std::expected<AcceptedPointer, DocumentError> check_servers(RawPointer raw) {
  if (raw.servers.empty())
    return std::unexpected(DocumentError::Empty{});
  if (raw.servers.size() > kMaxCatalogServers)
    return std::unexpected(DocumentError::TooMany{});
  AcceptedPointer accepted;
  accepted.servers.reserve(raw.servers.size());
  for (RawServer& entry : raw.servers) {
    // This must come before the moves below: the error text is built from entry.id, which is moved
    // out of the entry a few lines on.
    if (entry.passport_url && !is_followable_https_url(*entry.passport_url)) {
      return std::unexpected(bad_field(entry.id + ".passport_url"));
    }
    Server server;
    server.id = std::move(entry.id);
    server.name = std::move(entry.name);
    server.host = std::move(entry.host);
    server.port = entry.port;
    server.query_port = entry.query_port;
    server.passport_key = std::move(entry.passport_key);
    server.min_passport_revision = entry.min_passport_revision;
    server.update_grace_minutes = entry.update_grace_minutes.value_or(kDefaultUpdateGraceMinutes);
    server.passport_url = std::move(entry.passport_url);
    server.showcase_key = std::move(entry.showcase_key);
    // The entry is validated before the search for duplicates, so a malformed id is reported as a
    // bad field even when it occurs twice.
    if (auto ok = validate_server_entry(server); !ok)
      return std::unexpected(bad_field(log_form(ok.error())));
    // A linear search is enough here: with at most 64 servers it costs no more than 2016
    // comparisons in total.
    if (std::ranges::find(accepted.servers, server.id, &Server::id) != accepted.servers.end()) {
      return std::unexpected(DocumentError::Duplicate{server.id});
    }
    accepted.servers.push_back(std::move(server));
  }
  accepted.showcase_key = std::move(raw.showcase_key);
  accepted.min_launcher_version = std::move(raw.min_launcher_version);
  accepted.revision = raw.revision;
  accepted.expires_at = raw.expires_at;
  return accepted;
}

// A catalog of a newer format is reported as such only when it would otherwise be current.
CatalogCheck look_at_newer_format(std::string_view body, const DocumentError& unknown_schema,
                                  std::optional<std::uint64_t> accepted_revision,
                                  std::uint64_t min_revision, std::uint64_t now) {
  const auto refused = [](DocumentError e) {
    return CatalogCheck{CatalogCheck::Refused{std::move(e)}};
  };
  // The body is parsed a second time because verify_signed_body returns only the error for an
  // unknown schema, not the value. That error arises only after the signature has matched, so the
  // members read here come from signed bytes.
  const auto value = json::parse(body);
  if (!value)
    return refused(DocumentError::NotJson{});
  const auto expires_at = member_u64(*value, "expires_at");
  if (!expires_at)
    return refused(bad_field("expires_at"));
  // Expiry, minimum and rollback are tested in the same order as in finish_pointer, so a newer
  // format gets the same answers as a known one until the last line.
  if (now >= *expires_at)
    return refused(DocumentError::Expired{});
  const auto revision = member_u64(*value, "revision");
  if (!revision)
    return refused(bad_field("revision"));
  if (*revision < min_revision)
    return refused(DocumentError::BelowMinimum{min_revision, *revision});
  // With accepted revision 7, a newer-format catalog of revision 6 is merely NotNewer, while 7 or
  // 8 goes on to report the unknown schema.
  if (!rollback_check(*revision, accepted_revision))
    return CatalogCheck{CatalogCheck::NotNewer{}};
  return refused(unknown_schema);
}

}  // namespace

DocumentError bad_field(std::string detail) {
  return DocumentError::BadField{std::move(detail)};
}

// A missing member and a member of another type both give nullopt, so callers report the two cases
// alike.
std::optional<std::uint64_t> member_u64(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  if (member == nullptr)
    return std::nullopt;
  if (const auto* n = member->get_if<std::uint64_t>())
    return *n;
  return std::nullopt;
}

std::expected<json::Value, DocumentError> verify_signed_body(const SignedBody& signed_body,
                                                             std::string_view key_text) {
  // The size is tested first, which bounds the work of the signature check and the parser.
  if (signed_body.body.size() > kMaxSignedBody)
    return std::unexpected(DocumentError::TooLarge{});
  if (!signed_body.signature)
    return std::unexpected(DocumentError::Unsigned{});
  const auto key = parse_public_key(key_text);
  if (!key)
    return std::unexpected(DocumentError::BadKey{});
  switch (
      verify_p256_signature(as_bytes(signed_body.body), as_bytes(*signed_body.signature), *key)) {
    case SignatureCheck::Valid:
      break;
    case SignatureCheck::Malformed:
      return std::unexpected(DocumentError::BadSignature{});
    case SignatureCheck::Mismatch:
      return std::unexpected(DocumentError::SignatureMismatch{});
  }
  // Parsing waits until the signature is valid, so the JSON parser never sees a body that the key
  // did not sign.
  auto value = json::parse(signed_body.body);
  if (!value)
    return std::unexpected(DocumentError::NotJson{});
  const auto schema = member_u64(*value, "schema");
  if (!schema)
    return std::unexpected(bad_field("schema"));
  // The schema number travels in the error, and check_new_catalog relies on this error kind to
  // choose look_at_newer_format.
  if (*schema != 1)
    return std::unexpected(DocumentError::UnknownSchema{*schema});
  return std::move(*value);
}

CheckedPointer check_pointer_bytes(const SignedBody& signed_body,
                                   std::span<const std::string> keys) {
  CheckedPointer checked;
  // The starting value is what an empty key list reports: the loop does not run and BadKey
  // remains.
  std::expected<json::Value, DocumentError> value = std::unexpected(DocumentError::BadKey{});
  // The first key that verifies wins; when none does, the first key's refusal is the one reported.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto attempt = verify_signed_body(signed_body, keys[i]);
    // A later failure is dropped and a later success replaces the stored refusal. If the first key
    // mismatches and the second verifies, the second one's value is used.
    if (attempt || i == 0)
      value = std::move(attempt);
    if (value)
      break;
  }
  if (!value) {
    // On this path revision and expires_at keep their zero defaults, so finish_pointer has to look
    // at refused_early before it reads them.
    checked.refused_early = std::move(value.error());
    return checked;
  }
  auto raw = raw_pointer_from_value(std::move(*value));
  if (!raw) {
    checked.refused_early = bad_field(raw.error().to_string());
    return checked;
  }
  // The header is copied out before raw is moved into check_servers, and it is kept even if a
  // field below is refused.
  checked.revision = raw->revision;
  checked.expires_at = raw->expires_at;
  // Faults from here on go into rest rather than refused_early. A catalog that is both expired and
  // has a bad showcase key is therefore reported as Expired.
  if (raw->showcase_key && !parse_public_key(*raw->showcase_key)) {
    checked.rest = std::unexpected(bad_field("showcase_key"));
  } else if (raw->min_launcher_version && !parse_dotted_version(*raw->min_launcher_version)) {
    checked.rest = std::unexpected(bad_field("min_launcher_version"));
  } else {
    checked.rest = check_servers(std::move(*raw));
  }
  return checked;
}

std::expected<AcceptedPointer, DocumentError> finish_pointer(
    const CheckedPointer& checked, std::optional<std::uint64_t> accepted_revision,
    std::uint64_t min_revision, std::uint64_t now) {
  if (checked.refused_early)
    return std::unexpected(*checked.refused_early);
  // The expiry moment itself is already too late: with expires_at 100, a now of 99 passes and 100
  // is refused.
  if (now >= checked.expires_at)
    return std::unexpected(DocumentError::Expired{});
  if (auto ok = revision_check(checked.revision, min_revision, accepted_revision); !ok)
    return std::unexpected(ok.error());
  // This copies rest and leaves checked untouched, so the same check can be finished again with
  // another time or revision.
  return checked.rest;
}

std::expected<AcceptedPointer, DocumentError> accept_pointer(
    const SignedBody& signed_body, std::span<const std::string> keys,
    std::optional<std::uint64_t> accepted_revision, std::uint64_t min_revision, std::uint64_t now) {
  return finish_pointer(check_pointer_bytes(signed_body, keys), accepted_revision, min_revision,
                        now);
}

CatalogCheck check_new_catalog(const SignedBody& download, const std::optional<SignedBody>& stored,
                               std::span<const std::string> keys,
                               std::optional<std::uint64_t> accepted_revision,
                               std::uint64_t min_revision, std::uint64_t now) {
  auto fresh = accept_pointer(download, keys, accepted_revision, min_revision, now);
  if (!fresh) {
    DocumentError& error = fresh.error();
    // Only Rollback is softened to NotNewer, since an older catalog is an ordinary outcome of a
    // download. A revision below the minimum stays a refusal.
    if (std::holds_alternative<DocumentError::Rollback>(error.value))
      return {CatalogCheck::NotNewer{}};
    if (std::holds_alternative<DocumentError::UnknownSchema>(error.value)) {
      return look_at_newer_format(download.body, error, accepted_revision, min_revision, now);
    }
    return {CatalogCheck::Refused{std::move(error)}};
  }
  if (!stored)
    return {CatalogCheck::Accepted{std::move(*fresh)}};
  // Reached only once the download has been accepted, so an identical copy that has expired is
  // refused above instead of being called Unchanged.
  if (stored->body == download.body && stored->signature == download.signature)
    return {CatalogCheck::Unchanged{}};
  // The stored copy is judged without revision limits. If it has expired or no longer verifies
  // under these keys, kept holds an error and the download wins.
  const auto kept = accept_pointer(*stored, keys, std::nullopt, 0, now);
  // At equal revisions the later expiry decides. If both are revision 5 and the stored one expires
  // at 200, a download expiring at 300 is accepted, but one expiring at 200 is NotNewer.
  if (kept && (kept->revision > fresh->revision ||
               (kept->revision == fresh->revision && kept->expires_at >= fresh->expires_at))) {
    return {CatalogCheck::NotNewer{}};
  }
  return {CatalogCheck::Accepted{std::move(*fresh)}};
}

std::expected<void, DocumentError> rollback_check(std::uint64_t revision,
                                                  std::optional<std::uint64_t> accepted) {
  // An equal revision passes, so the catalog accepted before can be accepted again.
  if (accepted && revision < *accepted)
    return std::unexpected(DocumentError::Rollback{*accepted, revision});
  return {};
}

std::expected<void, DocumentError> revision_check(std::uint64_t revision, std::uint64_t minimum,
                                                  std::optional<std::uint64_t> accepted) {
  // The minimum takes precedence: revision 9 with minimum 10 and accepted 12 gives BelowMinimum,
  // not Rollback.
  if (revision < minimum)
    return std::unexpected(DocumentError::BelowMinimum{minimum, revision});
  return rollback_check(revision, accepted);
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text cannot fit. A
  // lone "0" passes, "007" does not.
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0'))
    return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. After the first 19 digits of the maximum, n is
    // 1844674407370955161: a final 5 gives exactly that limit and passes, while a final 6 lowers
    // the limit to 1844674407370955160 and is refused.
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

std::optional<DottedVersion> parse_dotted_version(std::string_view text) {
  std::uint64_t parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos))
      return std::nullopt;
    const auto n = parse_decimal_u64(text.substr(0, dot));
    if (!n)
      return std::nullopt;
    parts[i] = *n;
    text = i < 2 ? text.substr(dot + 1) : std::string_view{};
  }
  return DottedVersion{parts[0], parts[1], parts[2]};
}

std::optional<std::string> version_if_newer(std::string_view current,
                                            const std::optional<std::string>& required) {
  if (!required)
    return std::nullopt;
  const auto have = parse_dotted_version(current);
  const auto need = parse_dotted_version(*required);
  // Parts compare as numbers, not as text: 1.10.0 meets a requirement of 1.9.0.
  if (!have || !need || *have < *need)
    return *required;
  return std::nullopt;
}

bool is_followable_https_url(std::string_view text) {
  constexpr std::string_view kScheme = "https://";
  // The scheme is matched in lower case only, and the limit of 512 counts the scheme too.
  if (text.size() < 8 || text.size() > 512 || !text.starts_with(kScheme))
    return false;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7f || c == '#' || c == '?' || c == '\\')
      return false;
  }
  const auto rest = text.substr(kScheme.size());
  const auto slash = rest.find('/');
  // Refuses an address that has no path at all, and one whose host is empty because the slash
  // follows the scheme directly.
  if (slash == std::string_view::npos || slash == 0)
    return false;
  // User information ("user:pw@host") would be sent as credentials: a document never gives them.
  if (rest.substr(0, slash).contains('@'))
    return false;
  // The last segment of the path; rest holds at least the one "/" found above.
  const auto last = rest.substr(rest.rfind('/') + 1);
  // A path ending in "/" leaves an empty last segment, and "." or ".." names a folder, so none of
  // these gives a file name that could be replaced.
  return !last.empty() && last != "." && last != "..";
}

std::expected<void, DocumentError> check_https_url(std::string_view text) {
  if (!is_followable_https_url(text))
    return std::unexpected(bad_field("passport_url"));
  return {};
}

}  // namespace kovra::core
