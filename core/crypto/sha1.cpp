/*
 * Computes SHA-1 over input that arrives in pieces of any size. sha1_update first completes a
 * partly filled block, then compresses whole blocks and keeps the remainder, so fewer than 64
 * bytes wait between calls. sha1_finish sends the padding through that same path and writes out
 * the five chaining words.
 */
#include "core/crypto/sha1.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kovra::core {
namespace {

// Built by shifts, so the result is big-endian on any host and `p` needs no alignment.
std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Reads exactly 64 bytes at `chunk`; the caller must have that many.
void compress(std::array<std::uint32_t, 5>& h, const std::uint8_t* chunk) {
  std::array<std::uint32_t, 80> w{};
  for (std::size_t t = 0; t < 16; ++t)
    w[t] = load_be32(chunk + 4 * t);
  for (std::size_t t = 16; t < 80; ++t)
    w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (std::size_t t = 0; t < 80; ++t) {
    std::uint32_t f = 0;
    std::uint32_t k = 0;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = temp;
  }
  // Added to the old words, not stored over them: this chains each block to those before it.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

void sha1_update(Sha1& state, std::span<const std::uint8_t> bytes) {
  state.total += bytes.size();
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  if (state.buffered > 0) {
    // With 60 bytes waiting and 10 new ones, 4 complete the block and 6 are left for the code
    // below.
    const std::size_t take = std::min(left, state.block.size() - state.buffered);
    std::memcpy(state.block.data() + state.buffered, p, take);
    state.buffered += take;
    p += take;
    left -= take;
    if (state.buffered < state.block.size())
      return;
    compress(state.h, state.block.data());
    state.buffered = 0;
  }
  // Whole blocks straight from the input, without copying.
  while (left >= 64) {
    compress(state.h, p);
    p += 64;
    left -= 64;
  }
  if (left > 0) {
    std::memcpy(state.block.data(), p, left);
    state.buffered = left;
  }
}

void sha1_update(Sha1& state, std::string_view bytes) {
  sha1_update(state, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Sha1Digest sha1_finish(Sha1& state) {
  // Taken before the padding is fed, since the length field counts message bits only.
  const std::uint64_t bit_length = state.total * 8;
  // The padding is longest with 56 bytes waiting: 120 - 56 = 64, plus 8 for the length, makes 72.
  // With 3 waiting it is 53, and 3 + 53 + 8 = 64.
  std::array<std::uint8_t, 72> tail{};
  tail[0] = 0x80;
  // Pad so that the length field ends exactly on a block boundary.
  const std::size_t pad = (state.buffered < 56) ? 56 - state.buffered : 120 - state.buffered;
  for (std::size_t i = 0; i < 8; ++i)
    tail[pad + i] = static_cast<std::uint8_t>(bit_length >> (56 - 8 * i));
  // sha1_update counts the padding too, so the true byte count is saved and put back.
  const std::uint64_t fed = state.total;
  sha1_update(state, std::span<const std::uint8_t>(tail.data(), pad + 8));
  state.total = fed;

  Sha1Digest digest{};
  for (std::size_t i = 0; i < 5; ++i) {
    digest[4 * i] = static_cast<std::uint8_t>(state.h[i] >> 24);
    digest[4 * i + 1] = static_cast<std::uint8_t>(state.h[i] >> 16);
    digest[4 * i + 2] = static_cast<std::uint8_t>(state.h[i] >> 8);
    digest[4 * i + 3] = static_cast<std::uint8_t>(state.h[i]);
  }
  return digest;
}

Sha1Digest sha1_of(std::span<const std::uint8_t> bytes) {
  Sha1 state;
  sha1_update(state, bytes);
  return sha1_finish(state);
}

}  // namespace kovra::core
