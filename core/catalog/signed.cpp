/*
 * Turns the bytes of a signed envelope into header fields and unread JSON data, and builds the
 * relative path of an instance's file. No payload content is parsed until its signature has been
 * checked against the caller's key. The header is then tested for schema, version and times, and
 * its strings and data are moved into the result only once all of those have passed.
 */
#include "core/catalog/signed.h"

#include <fmt/format.h>

#include "core/catalog/server.h"
#include "core/crypto/signature.h"
#include "core/encoding/base64.h"
#include "core/encoding/utc_time.h"
#include "core/json/json.h"
#include "core/records/documents.h"

namespace kovra::core {

std::expected<OpenedDocument, FeedProblem> open_signed_document(std::string_view bytes,
                                                                std::string_view key_text,
                                                                std::string_view schema,
                                                                VersionRange versions) {
  const auto key = parse_public_key(key_text);
  if (!key)
    return std::unexpected(FeedProblem::NoKey);
  const auto envelope = envelope_from_bytes(bytes);
  if (!envelope)
    return std::unexpected(FeedProblem::NotEnvelope);
  const auto payload = decode_base64_strict(envelope->payload);
  if (!payload)
    return std::unexpected(FeedProblem::NotEnvelope);
  const auto sig = decode_base64_strict(envelope->sig);
  if (!sig)
    return std::unexpected(FeedProblem::NotEnvelope);
  // The signature covers the decoded bytes, not their base64 text, so both decodes come first. Any
  // outcome other than Valid is reported as BadSignature.
  if (verify_p256_signature(*payload, *sig, *key) != SignatureCheck::Valid) {
    return std::unexpected(FeedProblem::BadSignature);
  }
  // The header is read from the very bytes that were signed.
  const std::string_view payload_text(reinterpret_cast<const char*>(payload->data()),
                                      payload->size());
  auto header = header_from_bytes(payload_text);
  if (!header)
    return std::unexpected(FeedProblem::BadData);
  if (header->schema != schema)
    return std::unexpected(FeedProblem::WrongSchema);
  // Too new and too old are told apart: with a range of 1 to 2, version 3 gives NewerVersion while
  // version 0 gives BadData.
  if (header->version > versions.last)
    return std::unexpected(FeedProblem::NewerVersion);
  if (header->version < versions.first)
    return std::unexpected(FeedProblem::BadData);
  const auto observed_at = parse_utc_timestamp(header->observed_at);
  if (!observed_at)
    return std::unexpected(FeedProblem::BadData);
  const auto published_at = parse_utc_timestamp(header->published_at);
  if (!published_at)
    return std::unexpected(FeedProblem::BadData);
  return OpenedDocument{std::move(header->schema),
                        std::move(header->instance),
                        std::move(header->data),
                        header->version,
                        *observed_at,
                        *published_at};
}

std::optional<std::string> instance_document_path(std::string_view instance,
                                                  std::string_view file) {
  // The id becomes a folder name in the path, so it is checked before it is formatted in.
  if (!is_plain_id(instance, 100))
    return std::nullopt;
  return fmt::format("instances/{}/{}", instance, file);
}

}  // namespace kovra::core
