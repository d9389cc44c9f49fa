#pragma once

// The catalog: the community's signed server list with a detached signature. Also the rules that
// the catalog and the passports share: the check of a signed body, the rule for an address the
// launcher follows, and dotted version numbers.

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/value.h"
#include "core/records/user_config.h"
#include "core/snapshot/errors.h"

namespace kovra::core {

// A document's bytes and the bytes of its ".sig" file (one DER ECDSA signature), when there is one.
struct SignedBody {
  std::string_view body;
  std::optional<std::string_view> signature;
};

// Size, signature, JSON and "schema" 1, in that order; gives the body's JSON value.
[[nodiscard]] std::expected<json::Value, DocumentError> verify_signed_body(
    const SignedBody& signed_body, std::string_view key_text);

struct AcceptedPointer {
  std::vector<Server> servers;  // 1 to 64, distinct ids, in the body's order
  std::optional<std::string> showcase_key;
  std::optional<std::string> min_launcher_version;
  std::uint64_t revision = 0;
  std::uint64_t expires_at = 0;
  bool operator==(const AcceptedPointer&) const = default;
};

// `keys` are the trusted key texts, tried in order; `accepted_revision` is the catalog revision
// accepted before; `min_revision` the compiled-in minimum.
[[nodiscard]] std::expected<AcceptedPointer, DocumentError> accept_pointer(
    const SignedBody& signed_body, std::span<const std::string> keys,
    std::optional<std::uint64_t> accepted_revision, std::uint64_t min_revision, std::uint64_t now);

// What the bytes and the keys alone decide of accept_pointer: the signature, the JSON and every
// field and server (each server's keys parsed). A caller may keep it while the bytes stay the same
// and finish each acceptance with finish_pointer, which reports the refusals in accept_pointer's
// order: the signature, JSON and header first, then expiry and revision, then the fields.
struct CheckedPointer {
  std::optional<DocumentError> refused_early;  // before expiry and revision are looked at
  std::uint64_t revision = 0;
  std::uint64_t expires_at = 0;
  std::expected<AcceptedPointer, DocumentError> rest = AcceptedPointer{};
  bool operator==(const CheckedPointer&) const = default;
};

[[nodiscard]] CheckedPointer check_pointer_bytes(const SignedBody& signed_body,
                                                 std::span<const std::string> keys);

// accept_pointer's answer from the kept check.
[[nodiscard]] std::expected<AcceptedPointer, DocumentError> finish_pointer(
    const CheckedPointer& checked, std::optional<std::uint64_t> accepted_revision,
    std::uint64_t min_revision, std::uint64_t now);

// The outcome of comparing a downloaded catalog with the stored one.
struct CatalogCheck {
  struct Accepted {
    AcceptedPointer pointer;
    bool operator==(const Accepted&) const = default;
  };
  struct Unchanged {
    bool operator==(const Unchanged&) const = default;
  };
  struct NotNewer {
    bool operator==(const NotNewer&) const = default;
  };
  struct Refused {
    DocumentError error;
    bool operator==(const Refused&) const = default;
  };
  std::variant<Accepted, Unchanged, NotNewer, Refused> value;
  bool operator==(const CatalogCheck&) const = default;
};

[[nodiscard]] CatalogCheck check_new_catalog(const SignedBody& download,
                                             const std::optional<SignedBody>& stored,
                                             std::span<const std::string> keys,
                                             std::optional<std::uint64_t> accepted_revision,
                                             std::uint64_t min_revision, std::uint64_t now);

// ROLLBACK when a revision was accepted before and `revision` is below it.
[[nodiscard]] std::expected<void, DocumentError> rollback_check(
    std::uint64_t revision, std::optional<std::uint64_t> accepted);

// BELOW_MINIMUM, then ROLLBACK: the two revision rules of the catalog and the passports.
[[nodiscard]] std::expected<void, DocumentError> revision_check(
    std::uint64_t revision, std::uint64_t minimum, std::optional<std::uint64_t> accepted);

struct DottedVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend auto operator<=>(const DottedVersion&, const DottedVersion&) = default;
};

// Exactly three canonical decimal numbers joined by ".": no signs, spaces or leading zeros.
[[nodiscard]] std::optional<DottedVersion> parse_dotted_version(std::string_view text);

// The required version text when `current` is below it; an unreadable text on either side counts as
// not meeting the requirement.
[[nodiscard]] std::optional<std::string> version_if_newer(
    std::string_view current, const std::optional<std::string>& required);

// An address the launcher may follow: "https://", a host, and a path whose last segment names a
// file (so that passport addresses can replace it). No user information before the host, no query,
// fragment, backslash, space, control or non-ASCII byte.
[[nodiscard]] bool is_followable_https_url(std::string_view text);

// The same rule, refused as BAD_FIELD "passport_url".
[[nodiscard]] std::expected<void, DocumentError> check_https_url(std::string_view text);

// A canonical decimal number of an unsigned 64-bit value: 1 to 20 digits, no leading zero unless
// the number is 0.
[[nodiscard]] std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

// BAD_FIELD with `detail`.
[[nodiscard]] DocumentError bad_field(std::string detail);

// The member `key` of a JSON object when it is a non-negative integer.
[[nodiscard]] std::optional<std::uint64_t> member_u64(const json::Value& value,
                                                      std::string_view key);

}  // namespace kovra::core
