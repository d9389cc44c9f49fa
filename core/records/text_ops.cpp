/*
 * Offers byte-wise ASCII helpers beside Unicode-aware ones for UTF-8 text. ascii_ifind compares
 * windows through ascii_iequals, which folds each byte with ascii_lower, while the Unicode forms
 * rely on the character tables. Both splitters return views into the caller's text, which must
 * outlive them; the case and replace functions return strings of their own.
 */
#include "core/records/text_ops.h"

#include "core/encoding/unicode_tables.h"
#include "core/encoding/utf8.h"
#include "core/records/text_rules.h"

namespace kovra::core {

char ascii_lower(char c) {
  // Bytes of multi-byte UTF-8 characters lie outside A-Z, so they pass through unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = ascii_lower(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i]))
      return false;
  }
  return true;
}

std::size_t ascii_ifind(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.size() > text.size())
    return std::string_view::npos;
  // An empty needle matches at `from` itself, as long as `from` is not past the end of the text.
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (ascii_iequals(text.substr(i, needle.size()), needle))
      return i;
  }
  return std::string_view::npos;
}

std::string unicode_lower(std::string_view text) {
  return full_lower_case(text);
}

std::string unicode_upper(std::string_view text) {
  return full_upper_case(text);
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c);
}

std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    // For the last piece `at` is npos, and npos - start still covers all that remains. So "a,,b"
    // gives "a", "" and "b", and an empty text gives one empty piece.
    pieces.push_back(text.substr(start, at - start));
    if (at == std::string_view::npos)
      return pieces;
    start = at + 1;
  }
}

bool is_alphanumeric_char(char32_t c) {
  return is_letter_or_decimal_digit(c);
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto hit = text.find(from, pos);
    if (hit == std::string_view::npos)
      break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search goes on behind the match in the source, so text brought in by `to` is not
    // searched again: "a" to "aa" turns "aba" into "aabaa".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < text.size()) {
    const Utf8Step step = utf8_step(text, pos);
    // An ill-formed sequence is not white space, so it stays part of the word around it.
    const bool space = step.valid && is_white_space(step.code_point);
    if (space && start != std::string_view::npos) {
      words.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = pos;
    }
    pos += step.length;
  }
  // A word that runs to the end of the text has no space after it to close it in the loop.
  if (start != std::string_view::npos)
    words.push_back(text.substr(start));
  return words;
}

}  // namespace kovra::core
