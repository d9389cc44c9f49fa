#include "platform/base/path_text.h"

namespace kovra::platform {

std::string path_text(const std::filesystem::path& path) {
  return path.string();
}

std::filesystem::path text_path(std::string_view utf8) {
  return std::filesystem::path(utf8);
}

bool same_file_name(std::string_view a, std::string_view b) {
  return a == b;
}

}  // namespace kovra::platform
