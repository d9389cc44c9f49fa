// Feeds arbitrary bytes to the character rules for shown texts. Whatever the bytes, every result is
// valid UTF-8, holds no more characters than asked, and keeps the input's characters in order (a
// prefix of valid input); a cleaned name is already clean and carries no invisible character and
// no white space at either end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/encoding/utf8.h"
#include "core/records/text_rules.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
using kovra::fuzz::check;

bool has_invisible_char(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = core::utf8_decode(text, pos);
    check(c.has_value());
    if (core::is_invisible_char(c->code_point))
      return true;
    pos += c->length;
  }
  return false;
}

// `text` with its ill-formed bytes dropped, as the rules read it.
std::string well_formed_part(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    if (const auto c = core::utf8_decode(text, pos)) {
      out.append(text.substr(pos, c->length));
      pos += c->length;
    } else {
      ++pos;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool valid = core::utf8_valid(text);
  const std::string readable = well_formed_part(text);
  const std::size_t count = core::count_chars(text);
  check(count == core::count_chars(readable));

  for (const std::size_t limit :
       {std::size_t{0}, std::size_t{1}, size > 0 ? std::size_t{data[0]} : 7, count}) {
    const std::string taken = core::take_chars(text, limit);
    check(core::utf8_valid(taken));
    check(core::count_chars(taken) == std::min(limit, count));
    check(std::string_view(readable).starts_with(taken));
    if (valid)
      check(text.starts_with(taken));
  }

  const std::string visible = core::strip_invisible_chars(text);
  check(core::utf8_valid(visible) && !has_invisible_char(visible));
  check(core::strip_invisible_chars(visible) == visible);
  check(core::count_chars(visible) <= count);

  const std::string_view trimmed = core::trim_white_space(readable);
  check(trimmed.empty() || std::string_view(readable).find(trimmed) != std::string_view::npos);
  check(core::trim_white_space(trimmed) == trimmed);

  if (const auto shown = core::clean_display_text(text)) {
    check(!shown->empty() && core::utf8_valid(*shown) && !has_invisible_char(*shown));
    check(core::count_chars(*shown) <= core::kDisplayTextMaxChars);
    check(core::trim_white_space(*shown) == *shown);
    check(core::clean_display_text(*shown) == shown);
  }
  return 0;
}
