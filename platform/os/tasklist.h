#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovra::platform {

// The image names in the output of "tasklist /FO CSV /NH" (decoded as UTF-8, invalid sequences
// replaced): from each line the text between its first and second double quote, or everything
// after a lone one; lines without a double quote give nothing.
[[nodiscard]] std::vector<std::string> parse_tasklist_output(std::string_view output);

}  // namespace kovra::platform
