#pragma once

// What the fuzz targets share: the checks of invariants, and one fixed P-256 key for the signed
// documents. The key signs nothing but fuzz inputs: being fixed, its public half can stand
// in the seed files (a catalog's passport keys, say), and the targets sign the bodies they are
// given so that the readers behind the signature check run.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>
#include <string_view>

#include "core/encoding/base64.h"
#include "core/json/json.h"

namespace kovra::fuzz {

// A broken invariant is a crash, which libFuzzer reports with the input; the line names the
// invariant.
inline void check(bool ok, std::source_location where = std::source_location::current()) {
  if (ok)
    return;
  std::fprintf(stderr, "broken invariant at %s:%u\n", where.file_name(),
               static_cast<unsigned>(where.line()));
  std::abort();
}

// A record that a reader takes from `value` writes back to a value that reads as the same record.
template <class Read>
void check_round_trip(const core::json::Value& value, Read read) {
  const auto record = read(value);
  if (!record)
    return;
  const auto again = read(core::json::to_value(*record));
  check(again.has_value() && *again == *record);
}

// A failure read from `text` points into it: a line that exists, a column within that line.
inline void check_position(std::string_view text, std::size_t line, std::size_t column,
                           std::source_location where = std::source_location::current()) {
  check(line >= 1, where);
  std::size_t at = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size() && at < line; ++i) {
    if (text[i] == '\n') {
      ++at;
      start = i + 1;
    }
  }
  check(at == line, where);
  const std::size_t end = text.find('\n', start);
  check(column <= (end == std::string_view::npos ? text.size() : end) - start, where);
}

inline void check_position(std::string_view text, const core::json::Error& error,
                           std::source_location where = std::source_location::current()) {
  check(error.has_position, where);
  check_position(text, error.line, error.column, where);
}

// The fuzz key. Its public half, as the seed files spell it:
// MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAERlzkEKPolTDv+QEUgi1L0EfIbGkT40OzFRqzRbE7o5YW+XjA/3RF0fAkRIYsXDB+F7lSe139AQSpLx0ZPWYErA==
inline constexpr std::string_view kFuzzKeyPem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg6rg9x7GTcIPXgYO9\n"
    "FUBA3xknBEhXAXfxaG0jVM9Qgz2hRANCAARGXOQQo+iVMO/5ARSCLUvQR8hsaRPj\n"
    "Q7MVGrNFsTujlhb5eMD/dEXR8CREhixcMH4XuVJ7Xf0BBKkvHRk9ZgSs\n"
    "-----END PRIVATE KEY-----\n";

inline EVP_PKEY* fuzz_key() {
  static EVP_PKEY* const key = [] {
    BIO* bio = BIO_new_mem_buf(kFuzzKeyPem.data(), static_cast<int>(kFuzzKeyPem.size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (k == nullptr)
      std::abort();
    return k;
  }();
  return key;
}

// The public key as the launcher reads key texts.
inline const std::string& fuzz_key_text() {
  static const std::string text = [] {
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(fuzz_key(), &der);
    if (len <= 0)
      std::abort();
    std::string t = core::encode_base64(
        std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len)));
    OPENSSL_free(der);
    return t;
  }();
  return text;
}

// DER ECDSA signature over SHA-256 of `message`.
inline std::string fuzz_sign(std::string_view message) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const auto* msg = reinterpret_cast<const unsigned char*>(message.data());
  std::size_t len = 0;
  std::string sig;
  if (ctx == nullptr || EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, fuzz_key()) != 1 ||
      EVP_DigestSign(ctx, nullptr, &len, msg, message.size()) != 1) {
    std::abort();
  }
  sig.resize(len);
  if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len, msg,
                     message.size()) != 1)
    std::abort();
  sig.resize(len);
  EVP_MD_CTX_free(ctx);
  return sig;
}

// A data host's signed envelope around `payload`.
inline std::string fuzz_envelope(std::string_view payload) {
  return "{\"payload\":\"" + core::encode_base64(payload) + "\",\"sig\":\"" +
         core::encode_base64(std::string_view(fuzz_sign(payload))) + "\"}";
}

}  // namespace kovra::fuzz
