/*
 * Decodes, validates and encodes UTF-8 one code point at a time. Validation walks the text by the
 * lengths the decoder returns, so both accept the same sequences.
 */
#include "core/utf8.h"

namespace kovra::core {

std::optional<DecodedChar> utf8_decode(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return DecodedChar{b0, 1};
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // 0xc0 and 0xc1 could only begin overlong forms, and a continuation byte cannot lead, so they
  // fall through to the refusal.
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    len = 2, cp = b0 & 0x1fu, min = 0x80;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    len = 3, cp = b0 & 0x0fu, min = 0x800;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    len = 4, cp = b0 & 0x07u, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - pos < len) return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[pos + k]);
    if ((b & 0xc0u) != 0x80u) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3fu);
  }
  // The minimum catches overlong forms the lead byte lets through, such as E0 80 80, which decodes
  // to 0.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  return DecodedChar{cp, len};
}

bool utf8_valid(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto d = utf8_decode(text, i);
    if (!d) return false;
    i += d->length;
  }
  return true;
}

// The caller must pass a valid code point: a surrogate is written as three bytes that utf8_decode
// refuses.
void utf8_append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

}  // namespace kovra::core
