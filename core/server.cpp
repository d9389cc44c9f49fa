/*
 * Trims Unicode white space from UTF-8 text and checks ids against a small ASCII alphabet.
 * trim_white_space decodes forwards from the start, then trailing_white_space walks back from the
 * end.
 */
#include "core/server.h"

#include <unicode/uchar.h>

#include "core/utf8.h"

namespace kovra::core {
namespace {

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Length in bytes of the white space that ends `text`.
std::size_t trailing_white_space(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xc0u) == 0x80u && end - start < 4) --start;
    const auto c = utf8_decode(text, start);
    // The decoded character must end exactly at `end`. A space followed by a stray continuation
    // byte decodes with length 1, falls short of `end` and stops the trim.
    if (!c || start + c->length != end || !u_isUWhiteSpace(static_cast<UChar32>(c->code_point))) break;
    end = start;
  }
  return text.size() - end;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto c = utf8_decode(text, begin);
    if (!c || !u_isUWhiteSpace(static_cast<UChar32>(c->code_point))) break;
    begin += c->length;
  }
  text.remove_prefix(begin);
  // Text made up of white space alone is already empty here, so the backward walk removes nothing
  // more.
  text.remove_suffix(trailing_white_space(text));
  return text;
}

bool is_plain_id(std::string_view text, std::size_t max_length) {
  if (text.empty() || text.size() > max_length) return false;
  for (char c : text) {
    if (!is_id_char(c)) return false;
  }
  return true;
}

bool is_server_id(std::string_view text) { return is_plain_id(text, 64); }

}  // namespace kovra::core
