/*
 * Signs test data in two stages, so a test can alter the result in between: sign_parts computes
 * both signatures into a Parts, and file_text merely lays out and encodes whatever the fields then
 * hold. sign_file runs both stages at once for tests that want a good file. The private key stays
 * inside the object, so the text from key_text fits signatures of the same signer alone.
 */
#pragma once

// An Ed25519 key made for one test, writing key and signature files in the minisign format, so
// tests can sign update packages (and spoil exactly one part of a signature).

#include "core/encoding/base64.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::core::testing {

// Two signers made with the default id share that id but not the key, which is generated anew for
// each object.
class MinisignSigner {
 public:
  explicit MinisignSigner(std::array<unsigned char, 8> key_id = {1, 2, 3, 4, 5, 6, 7, 8})
      : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free), key_id_(key_id) {
    if (!key_)
      throw std::runtime_error("no Ed25519 key");
  }

  // Base64 of the public key file, as the build carries it.
  [[nodiscard]] std::string key_text() const {
    std::array<unsigned char, 32> raw{};
    std::size_t size = raw.size();
    EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &size);
    // The tag, key id and raw key make 2 + 8 + 32 = 42 bytes. The tag stays "Ed" whichever
    // algorithm signs later.
    std::string body = "Ed";
    body.append(reinterpret_cast<const char*>(key_id_.data()), key_id_.size());
    body.append(reinterpret_cast<const char*>(raw.data()), raw.size());
    return encode_base64("untrusted comment: minisign public key\n" + encode_base64(body) + "\n");
  }

  // Signatures are held as raw bytes, so flipping a bit in one field leaves the encoding around it
  // well formed.
  struct Parts {
    std::string algorithm = "ED";
    std::array<unsigned char, 8> key_id{};
    std::string signature;  // 64 bytes over the data
    std::string trusted_comment;
    std::string global;  // 64 bytes over signature and comment
  };

  [[nodiscard]] Parts sign_parts(std::string_view data, std::string trusted_comment,
                                 bool prehashed = true) const {
    Parts p;
    p.algorithm = prehashed ? "ED" : "Ed";
    p.key_id = key_id_;
    std::string message(data);
    if (prehashed) {
      // BLAKE2b-512 fills all 64 bytes; this digest then replaces the data as the message that is
      // signed.
      std::array<unsigned char, 64> digest{};
      unsigned int n = 0;
      EVP_Digest(data.data(), data.size(), digest.data(), &n, EVP_blake2b512(), nullptr);
      message.assign(reinterpret_cast<const char*>(digest.data()), digest.size());
    }
    p.signature = sign(message);
    p.trusted_comment = std::move(trusted_comment);
    // Covers the signature and the comment but not the algorithm or key id, so changing those two
    // leaves this signature intact.
    p.global = sign(p.signature + p.trusted_comment);
    return p;
  }

  // Base64 of the signature file, as an update manifest carries it.
  [[nodiscard]] static std::string file_text(const Parts& p) {
    // 2 + 8 + 64 = 74 bytes on the signature line.
    std::string sig = p.algorithm;
    sig.append(reinterpret_cast<const char*>(p.key_id.data()), p.key_id.size());
    sig += p.signature;
    return encode_base64("untrusted comment: signature from a test key\n" + encode_base64(sig) +
                         "\ntrusted comment: " + p.trusted_comment + "\n" +
                         encode_base64(p.global) + "\n");
  }

  [[nodiscard]] std::string sign_file(std::string_view data, std::string trusted_comment,
                                      bool prehashed = true) const {
    return file_text(sign_parts(data, std::move(trusted_comment), prehashed));
  }

 private:
  // Ed25519 hashes internally, so no digest may be named at init, and the message has to be signed
  // in one call. size goes in as the room in out and comes back as the length written.
  [[nodiscard]] std::string sign(std::string_view message) const {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                      &EVP_MD_CTX_free);
    std::array<unsigned char, 64> out{};
    std::size_t size = out.size();
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), out.data(), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
      throw std::runtime_error("Ed25519 signing failed");
    return {reinterpret_cast<const char*>(out.data()), size};
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
  std::array<unsigned char, 8> key_id_;
};

}  // namespace kovra::core::testing
