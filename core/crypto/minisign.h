#pragma once

// Signatures in the minisign format, which signs the launcher's update packages: Ed25519 over the
// package (algorithm "Ed") or over its BLAKE2b-512 digest ("ED"), and a second, global signature
// binding the trusted comment to the first.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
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

// The refusal of a signature of the legacy algorithm ("Ed", minisign's -l) where the data comes in
// pieces: it signs the whole data at once, which would have to be held in memory.
inline constexpr std::string_view kLegacySignatureText =
    "the update signature is of minisign's legacy kind (-l), which signs the whole package at "
    "once: sign it with minisign's default";

// The check of a prehashed signature ("ED") over data that comes in pieces, such as a package read
// back from disk: the signature is read and matched to the key first, then the data is fed, then
// finish checks both signatures and gives the trusted comment, or a failure text as
// verify_minisign words it.
class MinisignCheck {
 public:
  [[nodiscard]] static std::expected<MinisignCheck, std::string> begin(
      std::string_view base64_of_signature_file, const MinisignKey& key);
  MinisignCheck(MinisignCheck&&) noexcept;
  MinisignCheck& operator=(MinisignCheck&&) = delete;
  MinisignCheck(const MinisignCheck&) = delete;
  MinisignCheck& operator=(const MinisignCheck&) = delete;
  ~MinisignCheck();

  void update(std::span<const unsigned char> piece);
  [[nodiscard]] std::expected<std::string, std::string> finish();

 private:
  struct State;
  explicit MinisignCheck(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The value of the "version:" token of a trusted comment (tokens are separated by blanks or tabs);
// none when it names no version.
[[nodiscard]] std::optional<std::string> signed_version(std::string_view trusted_comment);

}  // namespace kovra::core
