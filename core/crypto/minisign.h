#pragma once

// Signatures in the minisign format, which signs the launcher's update packages: Ed25519 over the
// package (algorithm "Ed") or over its BLAKE2b-512 digest ("ED"), and a second, global signature
// binding the trusted comment to the first.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kovra::core {

struct MinisignKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> public_key{};
};

// The key as the build carries it: base64 of a minisign public key file (a comment line, then the
// base64 of "Ed", the key id and the key). None for anything else.
[[nodiscard]] std::optional<MinisignKey> parse_minisign_key(std::string_view base64_of_key_file);

// Checks `data` against a signature file given as base64 of its text (as update manifests carry
// it): the key id, the signature over the data and the global signature over the signature and the
// trusted comment. The trusted comment on success; else a failure text.
[[nodiscard]] std::expected<std::string, std::string> verify_minisign(
    std::span<const unsigned char> data, std::string_view base64_of_signature_file,
    const MinisignKey& key);

// The value of the "version:" token of a trusted comment (tokens are separated by blanks or tabs);
// none when it names no version.
[[nodiscard]] std::optional<std::string> signed_version(std::string_view trusted_comment);

}  // namespace kovra::core
