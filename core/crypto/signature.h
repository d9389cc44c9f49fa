#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

// Forward declaration keeps OpenSSL's headers out of every file that names a key.
struct evp_pkey_st;

namespace kovra::core {

// A verified-to-be-usable ECDSA P-256 public key. Copies share the one OpenSSL key, which is only
// ever read, so a key may be used from several threads at once.
class P256Key {
 public:
  [[nodiscard]] evp_pkey_st* get() const { return key_.get(); }

 private:
  friend std::optional<P256Key> parse_public_key(std::string_view text);
  explicit P256Key(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  std::shared_ptr<evp_pkey_st> key_;
};

// Base64 of a DER SubjectPublicKeyInfo naming id-ecPublicKey on prime256v1, with a SEC1 point that
// lies on the curve. Unicode white space around the text is dropped; anything else fails.
[[nodiscard]] std::optional<P256Key> parse_public_key(std::string_view text);

enum class SignatureCheck {
  Valid,
  Malformed,  // not one strict DER SEQUENCE { r INTEGER, s INTEGER } with 0 < r, s < n
  Mismatch,   // well formed, but not a signature of the message by the key
};

// ECDSA over SHA-256 of `message`.
[[nodiscard]] SignatureCheck verify_p256_signature(std::span<const unsigned char> message,
                                                   std::span<const unsigned char> signature,
                                                   const P256Key& key);

[[nodiscard]] std::span<const unsigned char> as_bytes(std::string_view text);

}  // namespace kovra::core
