/*
 * Compares and lowers text in two ways: byte by byte for ASCII letters alone, or through ICU for
 * all of Unicode.
 */
#include "core/encoding/letter_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/encoding/utf8.h"

namespace kovra::core {

namespace {

char lower_ascii_char(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Bytes above 0x7F must match exactly.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii_char(a[i]) != lower_ascii_char(b[i]))
      return false;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = lower_ascii_char(c);
  return out;
}

std::string unicode_lower(std::string_view text) {
  const std::string valid = utf8_lossy(text);
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(valid);
  // The root locale makes the result independent of the system's language, so "I" becomes "i" even
  // on a Turkish system.
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

}  // namespace kovra::core
