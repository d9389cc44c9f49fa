/*
 * Decodes, checks, repairs and writes UTF-8. Reading rests on utf8_step, which judges one sequence
 * and says how far to advance, so the loops make progress on ill-formed input too.
 */
#include "core/encoding/utf8.h"

namespace kovra::core {

// The first byte is read without a bounds check, so pos must be below text.size().
Utf8Step utf8_step(std::string_view text, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80)
    return {b0, 1, true};
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  char32_t value = 0;
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    length = 2;
    value = b0 & 0x1fu;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    length = 3;
    value = b0 & 0x0fu;
    if (b0 == 0xe0)
      low = 0xa0;  // no overlong forms
    if (b0 == 0xed)
      high = 0x9f;  // no surrogates
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    length = 4;
    value = b0 & 0x07u;
    if (b0 == 0xf0)
      low = 0x90;
    if (b0 == 0xf4)
      high = 0x8f;  // nothing above U+10FFFF
  } else {
    // Stray continuation bytes and the leads 0xc0, 0xc1 and 0xf5 to 0xff cannot begin a sequence
    // and count as one bad byte.
    return {0, 1, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (pos + k >= text.size())
      return {0, k, false};
    const auto byte = static_cast<unsigned char>(text[pos + k]);
    // Only the second byte has the narrowed range; later ones may be any continuation byte.
    const bool ok = k == 1 ? (byte >= low && byte <= high) : (byte >= 0x80 && byte <= 0xbf);
    // The offending byte is not counted: in E2 82 41 the bad part is two bytes long, and the next
    // step reads 'A'.
    if (!ok)
      return {0, k, false};
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    value = (value << 6) | (byte & 0x3fu);
  }
  return {value, length, true};
}

std::optional<DecodedChar> utf8_decode(std::string_view text, std::size_t pos) {
  if (pos >= text.size())
    return std::nullopt;
  const Utf8Step s = utf8_step(text, pos);
  if (!s.valid)
    return std::nullopt;
  return DecodedChar{s.code_point, s.length};
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Utf8Step s = utf8_step(bytes, pos);
    if (s.valid) {
      out.append(bytes.substr(pos, s.length));
    } else {
      // These three bytes are U+FFFD in UTF-8.
      out.append("\xef\xbf\xbd");
    }
    pos += s.length;
  }
  return out;
}

bool utf8_valid(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto d = utf8_decode(text, i);
    if (!d)
      return false;
    i += d->length;
  }
  return true;
}

// The value decides the length: U+00DF takes two bytes, C3 9F. The caller must pass no more than
// U+10FFFF.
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
