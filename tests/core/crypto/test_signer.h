#pragma once

// A P-256 key made for one test, with the key text the launcher reads and DER signatures.

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/base64.h"

namespace kovra::core::testing {

class TestSigner {
 public:
  TestSigner() : key_(EVP_EC_gen("P-256"), EVP_PKEY_free) {
    if (!key_)
      throw std::runtime_error("no P-256 key");
  }

  // Base64 of the DER SubjectPublicKeyInfo (uncompressed point unless asked otherwise).
  [[nodiscard]] std::string key_text(bool compressed = false) const {
    if (compressed) {
      EVP_PKEY_set_utf8_string_param(key_.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                     OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_COMPRESSED);
    }
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(key_.get(), &der);
    std::string text = encode_base64(
        std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len)));
    OPENSSL_free(der);
    if (compressed) {
      EVP_PKEY_set_utf8_string_param(key_.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                     OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_UNCOMPRESSED);
    }
    return text;
  }

  // DER ECDSA signature over SHA-256 of `message`, as a byte string.
  [[nodiscard]] std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t len = 0;
    const auto* msg = reinterpret_cast<const unsigned char*>(message.data());
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, msg, message.size()) != 1) {
      throw std::runtime_error("sign failed");
    }
    std::string sig(len, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, msg,
                       message.size()) != 1) {
      throw std::runtime_error("sign failed");
    }
    sig.resize(len);
    return sig;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

inline std::vector<unsigned char> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

}  // namespace kovra::core::testing

namespace kovra::core::testing {

// A signed envelope around `payload` (the header's JSON text), as the data host publishes it.
inline std::string make_envelope(const TestSigner& signer, std::string_view payload) {
  return "{\"payload\":\"" + encode_base64(payload) + "\",\"sig\":\"" +
         encode_base64(std::string_view(signer.sign(payload))) + "\"}";
}

}  // namespace kovra::core::testing
