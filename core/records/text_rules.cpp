#include "core/records/text_rules.h"

#include <cstdlib>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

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

// The invisible characters of shown names. Deliberately a fixed list rather than a property
// such as Default_Ignorable_Code_Point: U+2065 and the supplementary variation selectors
// U+E0100–U+E01EF stay, the Braille blank U+2800 and the format controls of scripts go.
const icu::UnicodeSet& invisible_set() {
  static const icu::UnicodeSet* set = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto* s = new icu::UnicodeSet(
        icu::UnicodeString(
            u"[\\u0000-\\u001F\\u007F-\\u009F\\u00AD\\u034F\\u061C\\u115F\\u1160\\u180B-\\u180F"
            u"\\u200B-\\u200F\\u202A-\\u202E\\u2060-\\u2064\\u2066-\\u2069\\u206A-"
            u"\\u206F\\u2800\\u3164"
            u"\\uFE00-\\uFE0F\\uFEFF\\uFFA0\\uFFF9-\\uFFFB\\U00013430-\\U0001343F\\U0001BCA0-"
            u"\\U0001BCA3"
            u"\\U0001D173-\\U0001D17A\\U000E0000-\\U000E007F]"),
        status);
    if (U_FAILURE(status))
      std::abort();  // a fixed pattern: only a broken ICU fails it
    s->freeze();
    return s;
  }();
  return *set;
}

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
  return invisible_set().contains(static_cast<UChar32>(c)) != 0;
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
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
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
