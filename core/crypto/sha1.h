#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kovra::core {

using Sha1Digest = std::array<std::uint8_t, 20>;

// Streaming SHA-1 (FIPS 180-4). The mod file scan hashes ".pbo" files piece by piece as it reads
// them, so the state keeps a partial block between calls. Not meant for use after `sha1_finish`.
struct Sha1 {
  std::array<std::uint8_t, 64> block{};
  std::size_t buffered = 0;  // bytes waiting in `block`
  std::uint64_t total = 0;   // bytes fed so far
  std::array<std::uint32_t, 5> h{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
};

void sha1_update(Sha1& state, std::span<const std::uint8_t> bytes);
void sha1_update(Sha1& state, std::string_view bytes);
[[nodiscard]] Sha1Digest sha1_finish(Sha1& state);

// One-shot helper for callers that hold the whole input.
[[nodiscard]] Sha1Digest sha1_of(std::span<const std::uint8_t> bytes);

}  // namespace kovra::core
