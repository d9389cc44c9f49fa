/*
 * Checks the strict Base64 decoder on accepted and refused texts, and the encoder on known
 * examples and against OpenSSL. The last test joins the two by decoding what was encoded.
 */
#include "core/encoding/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <optional>
#include <random>
#include <string>

namespace kovra::core {
namespace {

// Turns the bytes into a string so that cases compare directly, and keeps a refusal apart from an
// empty result.
std::optional<std::string> decode(std::string_view text) {
  auto bytes = decode_base64_strict(text);
  if (!bytes)
    return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

TEST(Base64Strict, DecodesOrRefuses) {
  struct Case {
    std::string_view text;
    std::optional<std::string> bytes;
  };
  // In "QR==" the sextets 010000 and 010001 give the byte 01000001, "A", and the last four bits
  // fall away. Results with NUL bytes need the explicit length 3, or the string would end at the
  // first one.
  const Case cases[] = {
      {"", std::nullopt},
      {"QQ==", "A"},
      {"QR==", "A"},  // spare bits are dropped, not tested
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"YWJj", "abc"},
      {"Q===", std::nullopt},
      {"QQ==QQ==", std::nullopt},  // padding only in the last group
      {"QQ=A", std::nullopt},
      {"=QQQ", std::nullopt},
      {"QQ", std::nullopt},
      {"QUJDR", std::nullopt},
      {"QUJD\nQUJD", std::nullopt},
      {"QUJD ", std::nullopt},
      {" QUJ", std::nullopt},
      {"-_-_", std::nullopt},  // URL-safe alphabet
      {"+/+/", std::string("\xfb\xff\xbf", 3)},
      {"AAAA", std::string("\0\0\0", 3)},
      {"QUJ\xc3", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.text), c.bytes) << "text: " << c.text;
  }
}

TEST(Base64Encode, MatchesTheTextbookExamples) {
  EXPECT_EQ(encode_base64(std::string_view("")), "");
  EXPECT_EQ(encode_base64(std::string_view("a")), "YQ==");
  EXPECT_EQ(encode_base64(std::string_view("ab")), "YWI=");
  EXPECT_EQ(encode_base64(std::string_view("abc")), "YWJj");
  EXPECT_EQ(encode_base64(std::string_view("foobar")), "Zm9vYmFy");
}

// OpenSSL's encoder is the reference; every length class and every byte value goes through both
// ways.
TEST(Base64Encode, AgreesWithOpenSslAndRoundTrips) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (std::size_t len = 0; len < 200; ++len) {
    std::string bytes(len, '\0');
    for (auto& b : bytes)
      b = static_cast<char>(rng() & 0xffu);
    // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
    // appends: 4 bytes need 4 * 2 + 1 = 9. The returned count, 8, leaves the NUL out, and the
    // resize below cuts it off.
    std::string reference(4 * ((len + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(reference.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(len));
    reference.resize(static_cast<std::size_t>(n));
    const std::string text = encode_base64(std::string_view(bytes));
    ASSERT_EQ(text, reference) << "length " << len;
    // Length 0 is encoded but not decoded, because the strict decoder refuses the empty text.
    if (len > 0) {
      EXPECT_EQ(decode(text), bytes) << "length " << len;
    }
  }
}

}  // namespace
}  // namespace kovra::core
