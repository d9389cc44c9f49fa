#include "core/encoding/debug_text.h"

#include <fmt/format.h>

#include "core/encoding/unicode_tables.h"
#include "core/encoding/utf8.h"

namespace kovra::core {

namespace {

// Characters that show nothing of their own or change how the text around them is shown: controls,
// format characters (bidirectional overrides, zero-width marks, the byte-order mark, soft hyphens,
// tags), line and paragraph separators, private-use and unassigned code points. Shown raw they can
// hide or reorder what a reader of the log sees.
bool is_hidden(char32_t c) {
  switch (unicode_category(c)) {
    case UnicodeCategory::Cc:
    case UnicodeCategory::Cf:
    case UnicodeCategory::Zl:
    case UnicodeCategory::Zp:
    case UnicodeCategory::Co:
    case UnicodeCategory::Cn:
      return true;
    default:
      return false;
  }
}

}  // namespace

void append_debug_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const auto decoded = utf8_decode(text, i);
    if (!decoded) {
      fmt::format_to(std::back_inserter(out), "\\x{{{:x}}}", static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    const char32_t c = decoded->code_point;
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (is_hidden(c)) {
          fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out.append(text.substr(i, decoded->length));
        }
    }
    i += decoded->length;
  }
  out.push_back('"');
}

std::string debug_quoted(std::string_view text) {
  std::string out;
  append_debug_quoted(out, text);
  return out;
}

}  // namespace kovra::core
