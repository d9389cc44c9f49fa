#include "core/crypto/signature.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/encoding/base64.h"
#include "core/records/text_rules.h"

namespace kovra::core {
namespace {

// AlgorithmIdentifier { id-ecPublicKey, prime256v1 } as DER. Matching it byte for byte refuses
// explicit curve parameters and every other curve before OpenSSL looks at the key.
constexpr std::array<unsigned char, 21> kP256Algorithm = {0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                                          0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a,
                                                          0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};

// The order n of the P-256 group.
constexpr std::array<unsigned char, 32> kP256Order = {
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17, 0x9e, 0x84, 0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};

// A DER element with a short-form length (every element here is below 128 bytes; a long form for
// such a length is not DER).
struct Element {
  unsigned char tag;
  std::span<const unsigned char> content;
  std::span<const unsigned char> rest;
};

std::optional<Element> read_element(std::span<const unsigned char> der) {
  if (der.size() < 2 || der[1] >= 0x80)
    return std::nullopt;
  const std::size_t length = der[1];
  if (der.size() - 2 < length)
    return std::nullopt;
  return Element{der[0], der.subspan(2, length), der.subspan(2 + length)};
}

// A minimally encoded positive INTEGER below the group order.
bool is_scalar(const Element& e) {
  if (e.tag != 0x02 || e.content.empty())
    return false;
  auto digits = e.content;
  if (digits[0] & 0x80)
    return false;  // negative
  if (digits[0] == 0x00) {
    if (digits.size() == 1)
      return false;  // zero
    if (!(digits[1] & 0x80))
      return false;  // a sign byte that is not needed
    digits = digits.subspan(1);
  }
  if (digits.size() > 32)
    return false;
  std::array<unsigned char, 32> padded{};
  std::ranges::copy(digits, padded.end() - static_cast<std::ptrdiff_t>(digits.size()));
  return std::ranges::lexicographical_compare(padded, kP256Order);
}

bool is_der_signature(std::span<const unsigned char> sig) {
  const auto seq = read_element(sig);
  if (!seq || seq->tag != 0x30 || !seq->rest.empty())
    return false;
  const auto r = read_element(seq->content);
  if (!r || !is_scalar(*r))
    return false;
  const auto s = read_element(r->rest);
  return s && is_scalar(*s) && s->rest.empty();
}

// The SEC1 point of a P-256 SubjectPublicKeyInfo: compressed (02/03) or uncompressed (04).
std::optional<std::span<const unsigned char>> p256_spki_point(std::span<const unsigned char> der) {
  const auto spki = read_element(der);
  if (!spki || spki->tag != 0x30 || !spki->rest.empty())
    return std::nullopt;
  const auto content = spki->content;
  if (content.size() < kP256Algorithm.size() ||
      !std::ranges::equal(content.first(kP256Algorithm.size()), kP256Algorithm)) {
    return std::nullopt;
  }
  const auto bits = read_element(content.subspan(kP256Algorithm.size()));
  if (!bits || bits->tag != 0x03 || !bits->rest.empty() || bits->content.size() < 2)
    return std::nullopt;
  // No unused bits, then the point.
  const unsigned char form = bits->content[1];
  if (bits->content[0] != 0x00 || (form != 0x02 && form != 0x03 && form != 0x04))
    return std::nullopt;
  return bits->content.subspan(1);
}

}  // namespace

std::span<const unsigned char> as_bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::optional<P256Key> parse_public_key(std::string_view text) {
  const auto der = decode_base64_strict(trim_white_space(text));
  if (!der)
    return std::nullopt;
  const auto point = p256_spki_point(*der);
  if (!point)
    return std::nullopt;
  // Everything around the point has been matched byte for byte, so the key is made from the
  // point and the curve's name: OpenSSL's SPKI decoder would take several times as long.
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), EVP_PKEY_CTX_free);
  char group[] = "prime256v1";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY,
                                        const_cast<unsigned char*>(point->data()), point->size()),
      OSSL_PARAM_construct_end(),
  };
  EVP_PKEY* raw = nullptr;
  // A point off the curve, or of the wrong length for its form, fails here.
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  return P256Key(std::shared_ptr<EVP_PKEY>(raw, EVP_PKEY_free));
}

SignatureCheck verify_p256_signature(std::span<const unsigned char> message,
                                     std::span<const unsigned char> signature, const P256Key& key) {
  if (!is_der_signature(signature))
    return SignatureCheck::Malformed;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  int ok = 0;
  if (ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1) {
    ok = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                          message.size());
  }
  ERR_clear_error();
  return ok == 1 ? SignatureCheck::Valid : SignatureCheck::Mismatch;
}

}  // namespace kovra::core
