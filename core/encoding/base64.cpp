/*
 * Converts between bytes and base64 text, three bytes against four characters, with each group
 * packed into the low 24 bits of an integer. The decoder's lookup table is built from the
 * encoder's alphabet at compile time, so both directions always agree.
 */
#include "core/encoding/base64.h"

#include <array>
#include <cstdint>

namespace kovra::core {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> t{};
  // -1 marks bytes outside the alphabet. "=" is one of them, so padding in a wrong place, as in
  // "AB=C", fails at the lookup.
  t.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return t;
}

constexpr auto kTable = make_table();

}  // namespace

std::optional<std::vector<unsigned char>> decode_base64_strict(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0)
    return std::nullopt;
  std::vector<unsigned char> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t g = 0; g < text.size(); g += 4) {
    const bool last = g + 4 == text.size();
    // Characters of the group that carry data: 4, or 3 / 2 when the group is padded.
    std::size_t data = 4;
    if (text[g + 3] == '=') {
      if (!last)
        return std::nullopt;
      data = text[g + 2] == '=' ? 2 : 3;
    }
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < data; ++k) {
      const auto v = kTable[static_cast<unsigned char>(text[g + k])];
      if (v < 0)
        return std::nullopt;
      // The first character lands in bits 18 to 23, the next six bits lower. "TQ==" has the values
      // 19 and 16, which make 0x4D0000 and so the single byte 0x4D.
      bits |= static_cast<std::uint32_t>(v) << (18 - 6 * k);
    }
    out.push_back(static_cast<unsigned char>(bits >> 16));
    if (data >= 3)
      out.push_back(static_cast<unsigned char>(bits >> 8));
    if (data == 4)
      out.push_back(static_cast<unsigned char>(bits));
  }
  return out;
}

std::string encode_base64(std::span<const unsigned char> bytes) {
  std::string out;
  // Rounds up to whole groups, as a remainder of one or two bytes still takes four characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t bits =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int k = 18; k >= 0; k -= 6)
      out.push_back(kAlphabet[(bits >> k) & 0x3fu]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The absent bytes count as zero bits; one byte left gives two characters and "==", two bytes
    // give three and "=".
    std::uint32_t bits = std::uint32_t{bytes[i]} << 16;
    if (rest == 2)
      bits |= std::uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[(bits >> 18) & 0x3fu]);
    out.push_back(kAlphabet[(bits >> 12) & 0x3fu]);
    out.push_back(rest == 2 ? kAlphabet[(bits >> 6) & 0x3fu] : '=');
    out.push_back('=');
  }
  return out;
}

std::string encode_base64(std::string_view bytes) {
  return encode_base64(
      std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

}  // namespace kovra::core
