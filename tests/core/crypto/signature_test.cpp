/*
 * Tests the two steps of checking a P-256 signature: parse_public_key turns configured base64 text
 * into a key, and verify_p256_signature reports Valid, Mismatch or Malformed for a message. The
 * split between the last two matters throughout: Malformed means the signature's bytes are not
 * acceptable DER, Mismatch that they are but do not fit the message and key. Fixed keys, fresh
 * ones from TestSigner, OpenSSL's own reader and hand-built DER each cover a different side.
 */
#include "core/crypto/signature.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

#include "core/encoding/base64.h"
#include "tests/core/crypto/test_signer.h"

namespace kovra::core {
namespace {

using testing::TestSigner;

// Made once with the openssl command line, so the reader is checked against keys and signatures
// that this code did not produce.
constexpr std::string_view kFixtureKey =
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEWiGXlcJ3Y0TMvnjcUtplPcdez2VDXZ5+Me/"
    "KM+qBDv3ZGaTjC7WxNmgANUaNyzyipaLwzSj6JeM/"
    "1SJizvLeXg==";
// The same key as kFixtureKey with its point in compressed form: x and one bit telling which y,
// instead of both coordinates.
constexpr std::string_view kFixtureKeyCompressed =
    "MDkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDIgACWiGXlcJ3Y0TMvnjcUtplPcdez2VDXZ5+Me/KM+qBDv0=";
// The newline belongs to the signed message; a later test drops it and expects a mismatch.
constexpr std::string_view kFixtureMessage = "kovra fixture message\n";
constexpr std::string_view kFixtureSignature =
    "MEQCICtX1cm0N7z72L3yS/"
    "R30S98fs3t1Zvpxgk7f3lMkLAwAiBRGoL4FtDijwmlUyJRJCONJCvjf0tqR+5hdvWdFvPvxA==";
constexpr std::string_view kSecp256k1Key =
    "MFYwEAYHKoZIzj0CAQYFK4EEAAoDQgAEBZ9pxdZ2WQhYYkn9y1PceMLJNFwYndw6heSfmlEK7QMMGR+"
    "lkPm96WAMJ4MPwHby1sNcopwjfPw+dnt93lICAg==";
constexpr std::string_view kExplicitCurveKey =
    "MIIBSzCCAQMGByqGSM49AgEwgfcCAQEwLAYHKoZIzj0BAQIhAP////8AAAABAAAAAAAAAAAAAAAA////////////////"
    "MFsEIP////8AAAABAAAAAAAAAAAAAAAA"
    "///////////////"
    "8BCBaxjXYqjqT57PrvVV2mIa8ZR0GsMxTsPY7zjw+"
    "J9JgSwMVAMSdNgiG5wSTamZ44ROdJreBn36QBEEEaxfR8uEsQkf4vOblY6RA8ncDfYEt"
    "6zOg9KE5RdiYwpZP40Li/hp/m47n60p8D54WK84zV2sxXs7LtkBoN79R9QIhAP////8AAAAA//////////"
    "+85vqtpxeehPO5ysL8YyVRAgEBA0IABFohl5XCd2NE"
    "zL543FLaZT3HXs9lQ12efjHvyjPqgQ792Rmk4wu1sTZoADVGjcs8oqWi8M0o+iXjP9UiYs7y3l4=";
constexpr std::string_view kEd25519Key =
    "MCowBQYDK2VwAyEA4ekq+HIaJRcaK3raL4ovavG26G/TXtsnc7K5W4DpipI=";

// Bad base64 gives an empty string instead of an error, so callers that index into the result must
// start from good text.
std::string bytes_text(std::string_view b64) {
  const auto bytes = decode_base64_strict(b64);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

SignatureCheck check(std::string_view message, std::string_view sig, const P256Key& key) {
  return verify_p256_signature(as_bytes(message), as_bytes(sig), key);
}

TEST(ParsePublicKey, ReadsP256KeysOnly) {
  TestSigner signer;
  const std::string good = std::string(kFixtureKey);
  // The key of 91 bytes with an uncompressed point is 124 characters, the configured form.
  EXPECT_EQ(good.size(), 124u);
  struct Case {
    std::string text;
    bool accepted;
  };
  // The cut to 120 characters still ends on a group of four, so it is good base64 for 90 bytes;
  // the key is refused for lacking its last byte, not for its encoding.
  const Case cases[] = {
      {good, true},
      {std::string(kFixtureKeyCompressed), true},
      {signer.key_text(), true},
      {signer.key_text(true), true},
      {" \t\n" + good + "\r\n", true},
      {"\u3000" + good + "\u00a0", true},  // Unicode white space trims too
      {"", false},
      {"   ", false},
      {good.substr(0, 120), false},
      {good + "AAAA", false},                   // bytes after the key
      {std::string(kSecp256k1Key), false},      // another curve
      {std::string(kExplicitCurveKey), false},  // P-256, but with explicit parameters
      {std::string(kEd25519Key), false},
      {"not a key at all", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_public_key(c.text).has_value(), c.accepted) << "key: " << c.text;
  }
}

TEST(ParsePublicKey, RefusesAPointOffTheCurve) {
  auto der = bytes_text(kFixtureKey);
  // Changes the lowest bit of y while x stays. A curve has at most two y values for an x, so the
  // new point is not on it.
  der.back() = static_cast<char>(der.back() ^ 1);
  EXPECT_FALSE(parse_public_key(encode_base64(std::string_view(der))));
}

// OpenSSL's own SubjectPublicKeyInfo reader as the reference for which points make a key.
bool openssl_reads(const std::string& der) {
  // d2i_PUBKEY moves the pointer it is given past what it read, hence the local copy.
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
  // A refused key leaves entries in OpenSSL's error queue; clearing them keeps hundreds of
  // expected failures from reaching later code.
  ERR_clear_error();
  EVP_PKEY_free(key);
  return key != nullptr;
}

TEST(ParsePublicKey, AgreesWithOpenSslOnEveryChangedBitOfThePoint) {
  for (const std::string_view fixture : {kFixtureKey, kFixtureKeyCompressed}) {
    const std::string der = bytes_text(fixture);
    // The point's coordinates follow the algorithm, the BIT STRING's header, its unused-bits byte
    // and the point's form.
    for (std::size_t at = 27; at < der.size(); ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string changed = der;
        changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
        EXPECT_EQ(parse_public_key(encode_base64(std::string_view(changed))).has_value(),
                  openssl_reads(changed))
            << "byte " << at << " bit " << bit << " of " << fixture;
      }
    }
  }
}

TEST(VerifySignature, AcceptsTheCommandLineFixture) {
  const auto key = parse_public_key(kFixtureKey);
  const auto compressed = parse_public_key(kFixtureKeyCompressed);
  // Both keys are dereferenced below, so the test has to stop here if either was refused.
  ASSERT_TRUE(key && compressed);
  const auto sig = bytes_text(kFixtureSignature);
  EXPECT_EQ(check(kFixtureMessage, sig, *key), SignatureCheck::Valid);
  EXPECT_EQ(check(kFixtureMessage, sig, *compressed), SignatureCheck::Valid);
  EXPECT_EQ(check("kovra fixture message", sig, *key), SignatureCheck::Mismatch);
}

TEST(VerifySignature, TellsMalformedFromMismatch) {
  TestSigner signer;
  TestSigner other;
  const auto key = parse_public_key(signer.key_text());
  ASSERT_TRUE(key);
  const std::string message = "catalog body";
  const std::string sig = signer.sign(message);

  EXPECT_EQ(check(message, sig, *key), SignatureCheck::Valid);
  EXPECT_EQ(check("catalog bodY", sig, *key), SignatureCheck::Mismatch);
  EXPECT_EQ(check(message, other.sign(message), *key), SignatureCheck::Mismatch);
  // An empty message is a legitimate input and verifies like any other.
  EXPECT_EQ(check("", signer.sign(""), *key), SignatureCheck::Valid);

  EXPECT_EQ(check(message, "", *key), SignatureCheck::Malformed);
  // The zero byte is built by count, because a string made from the bare literal would be empty.
  EXPECT_EQ(check(message, sig + std::string(1, '\0'), *key),
            SignatureCheck::Malformed);  // trailing byte
  EXPECT_EQ(check(message, sig.substr(0, sig.size() - 1), *key), SignatureCheck::Malformed);
  // The signature must arrive as raw DER; its base64 text is not decoded on the way.
  EXPECT_EQ(check(message, encode_base64(std::string_view(sig)), *key), SignatureCheck::Malformed);
}

// Hand-made DER values around the limits of r and s.
TEST(VerifySignature, ChecksTheIntegers) {
  TestSigner signer;
  const auto key = parse_public_key(signer.key_text());
  ASSERT_TRUE(key);
  // Writes a SEQUENCE of two INTEGERs with one-byte lengths, which holds for bodies under 128
  // bytes; the largest here is 2 + 33 + 2 + 1 = 38. r and s go in untouched, so callers supply any
  // sign byte themselves.
  const auto der = [](std::string r, std::string s) {
    std::string body;
    body += '\x02';
    body += static_cast<char>(r.size());
    body += r;
    body += '\x02';
    body += static_cast<char>(s.size());
    body += s;
    return std::string("\x30", 1) + static_cast<char>(body.size()) + body;
  };
  const std::string one("\x01", 1);
  const std::string order = bytes_text("/////wAAAAD//////////7zm+q2nF56E87nKwvxjJVE=");  // n itself
  // The order is an odd prime, so its last byte is not zero and taking one off needs no borrow.
  std::string below_order = order;
  below_order.back() = static_cast<char>(below_order.back() - 1);

  struct Case {
    std::string sig;
    SignatureCheck outcome;
  };
  // r and s must lie between 1 and n - 1. Mismatch marks values that pass this and fail only in
  // the curve arithmetic. n starts with a high bit, so it needs a zero byte in front to stay
  // positive. The three literals are der(one, one) with one thing changed: a longer length form,
  // another tag, a third integer. Lengths are given explicitly because a plain literal would end
  // at its first zero byte.
  const Case cases[] = {
      {der(one, one), SignatureCheck::Mismatch},
      {der(std::string(1, '\0'), one), SignatureCheck::Malformed},            // zero
      {der(std::string("\xff", 1), one), SignatureCheck::Malformed},          // negative
      {der(std::string("\x00\x01", 2), one), SignatureCheck::Malformed},      // needless sign byte
      {der(std::string("\x00", 1) + order, one), SignatureCheck::Malformed},  // r = n
      {der(std::string("\x00", 1) + below_order, one), SignatureCheck::Mismatch},  // r = n - 1
      {der(one, std::string("\x00", 1) + order), SignatureCheck::Malformed},
      {der(std::string(33, '\x01'), one),
       SignatureCheck::Malformed},  // 33 bytes without a sign byte
      {der("", one), SignatureCheck::Malformed},
      {std::string("\x30\x81\x06\x02\x01\x01\x02\x01\x01", 9),
       SignatureCheck::Malformed},  // long-form length
      {std::string("\x31\x06\x02\x01\x01\x02\x01\x01", 8),
       SignatureCheck::Malformed},  // SET, not SEQUENCE
      {std::string("\x30\x09\x02\x01\x01\x02\x01\x01\x02\x01\x01", 11),
       SignatureCheck::Malformed},  // three integers
  };
  // The signatures are raw bytes, so a failure names the row's index instead.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(check("m", cases[i].sig, *key), cases[i].outcome) << "case " << i;
  }
}

}  // namespace
}  // namespace kovra::core
