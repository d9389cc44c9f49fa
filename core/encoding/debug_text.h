#pragma once

#include <string>
#include <string_view>

namespace kovra::core {

// Appends `text` between double quotes in the one quoting used wherever a text is shown to people
// inside a log line or a failure message: \" \\ \n \r \t \0 take their short escapes, every other
// character that prints nothing visible of its own (general category Cc, Cf, Zl, Zp, Co or Cn)
// becomes \u{hex} with lower-case digits, and everything else stands as it is. Bytes that are not
// UTF-8 are shown as \x{hex}.
void append_debug_quoted(std::string& out, std::string_view text);

[[nodiscard]] std::string debug_quoted(std::string_view text);

}  // namespace kovra::core
