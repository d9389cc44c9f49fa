#pragma once

// A server's passport: the game build it runs and the Workshop mods it needs. Found through an
// unsigned pointer naming the current revision, and signed with the server's passport key.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/pointer.h"
#include "core/records/catalog.h"
#include "core/snapshot/errors.h"

namespace kovra::core {

// What the caller knows of the server whose passport is checked.
struct PassportContext {
  std::string server_id;
  std::string passport_key;  // the server's key text; empty when it has none (refused as BAD_KEY)
  std::uint64_t min_revision = 0;
  std::optional<std::uint64_t> accepted_revision;
  bool operator==(const PassportContext&) const = default;
};

struct AcceptedPassport {
  std::string server;
  std::string build;
  std::vector<PassportMod> mods;  // 1 to 256, distinct ids, in the body's order
  std::uint64_t revision = 0;
  bool operator==(const AcceptedPassport&) const = default;
};

struct PassportUrls {
  std::string passport;
  std::string signature;
  bool operator==(const PassportUrls&) const = default;
};

// The pointer document (at most 1024 bytes, "schema" 1).
[[nodiscard]] std::expected<RawPassportPointer, DocumentError> read_passport_pointer(
    std::string_view bytes);

// "passport-<revision>.json" and "passport-<revision>.sig" in the folder of the pointer's address.
[[nodiscard]] std::expected<PassportUrls, DocumentError> passport_urls(
    std::string_view passport_url, std::uint64_t revision);

// A stored or fetched passport, checked against the server it is meant for.
[[nodiscard]] std::expected<AcceptedPassport, DocumentError> accept_passport(
    const SignedBody& signed_body, const PassportContext& context);

// A freshly fetched passport, which must also be the revision the pointer named. A passport of a
// newer format is reported as such only when it would otherwise be the one expected.
[[nodiscard]] std::expected<AcceptedPassport, DocumentError> check_passport_head(
    const SignedBody& signed_body, const PassportContext& context, std::uint64_t pointer_revision);

}  // namespace kovra::core
