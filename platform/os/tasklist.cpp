#include "platform/os/tasklist.h"

#include "core/encoding/utf8.h"

namespace kovra::platform {

std::vector<std::string> parse_tasklist_output(std::string_view output) {
  const std::string text = core::utf8_lossy(output);
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    start = end + 1;
    const std::size_t open = line.find('"');
    if (open == std::string_view::npos)
      continue;
    const std::size_t close = line.find('"', open + 1);
    names.emplace_back(close == std::string_view::npos ? line.substr(open + 1)
                                                       : line.substr(open + 1, close - open - 1));
  }
  return names;
}

}  // namespace kovra::platform
