/*
 * Judges one short text in a single pass: once the bytes are known to be valid UTF-8 and not
 * blank, each character is decoded, tested and counted, and the first failure ends the check.
 */
#include "core/community/text_checks.h"

#include "core/encoding/utf8.h"
#include "core/records/text_rules.h"

namespace kovra::core {
namespace {

bool is_refused_char(char32_t c, ShownTextRule rule) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
    return true;
  if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2066 && c <= 0x2069))
    return true;
  // PostText also refuses U+2028 and U+2029; StaffText starts at U+202A and lets those two
  // through.
  const char32_t first_format = rule == ShownTextRule::PostText ? 0x2028 : 0x202A;
  return c >= first_format && c <= 0x202E;
}

}  // namespace

bool check_shown_text(std::string_view text, std::size_t max_chars, ShownTextRule rule) {
  if (!utf8_valid(text))
    return false;
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty())
    return false;
  const std::string_view checked = rule == ShownTextRule::PostText ? trimmed : text;
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < checked.size()) {
    const auto d = utf8_decode(checked, pos);
    // The count rises before it is compared, so with a limit of 64 the 65th character fails.
    if (!d || is_refused_char(d->code_point, rule) || ++count > max_chars)
      return false;
    pos += d->length;
  }
  return true;
}

}  // namespace kovra::core
