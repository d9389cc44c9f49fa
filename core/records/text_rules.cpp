#include "core/records/text_rules.h"

#include <algorithm>
#include <iterator>

#include "core/encoding/unicode_tables.h"
#include "core/encoding/utf8.h"

namespace kovra::core {
namespace {

// Calls `f(code_point, bytes)` for each well-formed character; ill-formed bytes are passed over.
// `f` gives false to stop.
template <class F>
void for_each_char(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto d = utf8_decode(text, pos);
    if (!d) {
      ++pos;
      continue;
    }
    if (!f(d->code_point, text.substr(pos, d->length)))
      return;
    pos += d->length;
  }
}

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The invisible characters of shown names, sorted. Deliberately a fixed list rather than a
// property such as Default_Ignorable_Code_Point: U+2065 and the supplementary variation selectors
// U+E0100–U+E01EF stay, the Braille blank U+2800 and the format controls of scripts go.
constexpr CodePointRange kInvisible[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},
    {0x061C, 0x061C},   {0x115F, 0x1160},   {0x180B, 0x180F},   {0x200B, 0x200F},
    {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0x2800, 0x2800},
    {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
    {0xFFF9, 0xFFFB},   {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE007F},
};

}  // namespace

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for_each_char(text, [&](char32_t, std::string_view) { return ++n, true; });
  return n;
}

std::string take_chars(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t n = 0;
  for_each_char(text, [&](char32_t, std::string_view bytes) {
    if (n == limit)
      return false;
    ++n;
    out.append(bytes);
    return true;
  });
  return out;
}

bool is_invisible_char(char32_t c) {
  const auto after = std::ranges::upper_bound(kInvisible, c, {}, &CodePointRange::first);
  return after != std::begin(kInvisible) && c <= std::prev(after)->last;
}

std::string strip_invisible_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c, std::string_view bytes) {
    if (!is_invisible_char(c))
      out.append(bytes);
    return true;
  });
  return out;
}

bool is_white_space(char32_t c) {
  return has_white_space_property(c);
}

std::string_view trim_white_space_end(std::string_view text) {
  // Ill-formed bytes are not white space: trimming stops at them rather than dropping them unseen.
  std::size_t keep = 0;  // bytes up to the end of the last character that is not white space
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Step step = utf8_step(text, pos);
    pos += step.length;
    if (!step.valid || !is_white_space(step.code_point))
      keep = pos;
  }
  return text.substr(0, keep);
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const Utf8Step step = utf8_step(text, start);
    if (!step.valid || !is_white_space(step.code_point))
      break;
    start += step.length;
  }
  return trim_white_space_end(text.substr(start));
}

std::optional<std::string> clean_display_text(std::string_view text) {
  const std::string visible = strip_invisible_chars(text);
  const std::string kept = take_chars(trim_white_space(visible), kDisplayTextMaxChars);
  const std::string_view result = trim_white_space_end(kept);
  if (result.empty())
    return std::nullopt;
  return std::string(result);
}

}  // namespace kovra::core
