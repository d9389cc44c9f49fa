/*
 * Compares Sha1, fed through sha1_update and closed by sha1_finish, with published digests and
 * with OpenSSL as an independent reference. Lengths and cuts are chosen around the 64-byte block,
 * where buffering and padding are easiest to get wrong. The random generators have fixed seeds, so
 * a failing case comes back on the next run.
 */
#include "core/crypto/sha1.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kovra::core {
namespace {

// High half of the byte first, in lower case, to match the published digests.
std::string hex(const Sha1Digest& d) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (auto b : d) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xf]);
  }
  return out;
}

// A failed expectation here marks the running test as failed but does not stop it; the digest is
// returned all the same.
Sha1Digest openssl_sha1(const std::vector<std::uint8_t>& data) {
  Sha1Digest out{};
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha1(), nullptr), 1);
  EXPECT_EQ(len, 20u);
  return out;
}

std::vector<std::uint8_t> random_bytes(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v)
    b = static_cast<std::uint8_t>(rng());
  return v;
}

TEST(Sha1, PublishedVectors) {
  struct Row {
    std::string input;
    const char* digest;
  };
  const Row rows[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  // The message shows the length, since one input is a million characters long.
  for (const auto& row : rows) {
    Sha1 s;
    sha1_update(s, row.input);
    EXPECT_EQ(hex(sha1_finish(s)), row.digest) << row.input.size();
  }
}

// Every length up to a few blocks, so the padding crosses into a second block (55, 56, 63, 64 …).
TEST(Sha1, MatchesOpenSslForEveryLengthAroundBlockBoundaries) {
  std::mt19937 rng(1234);
  // Padding needs one marker byte and eight length bytes: 55 + 1 + 8 = 64 fits one block, while 56
  // spills into a second.
  for (std::size_t n = 0; n <= 300; ++n) {
    const auto data = random_bytes(rng, n);
    EXPECT_EQ(hex(sha1_of(data)), hex(openssl_sha1(data))) << "length " << n;
  }
}

TEST(Sha1, DigestDoesNotDependOnHowTheInputIsCut) {
  std::mt19937 rng(99);
  // 119 and 120 sit on the padding limit one block later: 119 + 1 + 8 = 128.
  for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 1000u, 4099u}) {
    const auto data = random_bytes(rng, n);
    const auto want = hex(openssl_sha1(data));
    const std::span<const std::uint8_t> all(data);

    Sha1 per_byte;
    for (std::size_t i = 0; i < n; ++i) {
      sha1_update(per_byte, all.subspan(i, 1));
      sha1_update(per_byte, all.subspan(i, 0));  // empty slices change nothing
    }
    EXPECT_EQ(hex(sha1_finish(per_byte)), want) << "per byte, length " << n;

    for (int round = 0; round < 20; ++round) {
      Sha1 chunked;
      std::size_t at = 0;
      while (at < n) {
        // A cut of 0 is possible and simply tries again; the longest, 149 bytes, spans more than
        // two blocks. With n at 0 the loop is skipped and an untouched state is finished.
        const std::size_t len = std::min<std::size_t>(n - at, rng() % 150);
        sha1_update(chunked, all.subspan(at, len));
        at += len;
      }
      EXPECT_EQ(hex(sha1_finish(chunked)), want) << "chunks, length " << n << " round " << round;
    }
  }
}

TEST(Sha1, LargeRandomInputsMatchOpenSsl) {
  std::mt19937 rng(7);
  for (int i = 0; i < 30; ++i) {
    const auto data = random_bytes(rng, rng() % 100000);
    Sha1 s;
    std::span<const std::uint8_t> rest(data);
    while (!rest.empty()) {
      // The added 1 makes each cut take at least one byte, so rest shrinks on every pass.
      const std::size_t len = std::min<std::size_t>(rest.size(), 1 + rng() % 9000);
      sha1_update(s, rest.first(len));
      rest = rest.subspan(len);
    }
    EXPECT_EQ(hex(sha1_finish(s)), hex(openssl_sha1(data))) << data.size();
  }
}

}  // namespace
}  // namespace kovra::core
