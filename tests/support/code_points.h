#pragma once

#include "core/encoding/utf8.h"

#include <string>
#include <string_view>

namespace kovra::test {

// The UTF-8 text of code points, for texts that read better by number (invisible and joining
// characters, other scripts).
inline std::string chars(std::u32string_view code_points) {
  std::string out;
  for (char32_t c : code_points)
    core::utf8_append(out, c);
  return out;
}

}  // namespace kovra::test
