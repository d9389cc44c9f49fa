#include "platform/base/path_text.h"

#include "platform/base/win32/utf16.h"

namespace kovra::platform {

std::string path_text(const std::filesystem::path& path) {
  return to_utf8(path.native());
}

std::filesystem::path text_path(std::string_view utf8) {
  return std::filesystem::path(to_utf16(utf8));
}

bool same_file_name(std::string_view a, std::string_view b) {
  // The comparison NTFS makes of names.
  return same_name_ignoring_case(to_utf16(a), to_utf16(b));
}

}  // namespace kovra::platform
