#pragma once

// Signed envelopes: {"payload": base64 of a JSON header, "sig": base64 of a DER ECDSA P-256
// signature over the decoded payload}, opened against the key the caller names.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/snapshot/community.h"

namespace kovra::core {

struct OpenedDocument {
  std::string schema;
  std::optional<std::string>
      instance;      // not compared here: the caller knows which one it asked for
  json::Value data;  // unread, for the caller's own record
  std::uint64_t version = 0;
  std::uint64_t observed_at = 0;   // Unix seconds
  std::uint64_t published_at = 0;  // Unix seconds
  bool operator==(const OpenedDocument&) const = default;
};

// The inclusive range of header versions a caller reads.
struct VersionRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// Key, envelope, signature, header, schema, version and the two times, in that order; the first
// failure is the result.
[[nodiscard]] std::expected<OpenedDocument, FeedProblem> open_signed_document(
    std::string_view bytes, std::string_view key_text, std::string_view schema,
    VersionRange versions);

// "instances/<instance>/<file>", relative to the data host's base address; none when the instance
// is not 1 to 100 ASCII letters, digits, "_" or "-" (so it can never leave its folder).
[[nodiscard]] std::optional<std::string> instance_document_path(std::string_view instance,
                                                                std::string_view file);

}  // namespace kovra::core
