#include "platform/base/path_text.h"

#include "platform/base/win32/utf16.h"

#include <windows.h>

#include <climits>

namespace kovra::platform {

std::string path_text(const std::filesystem::path& path) {
  return to_utf8(path.native());
}

std::filesystem::path text_path(std::string_view utf8) {
  return std::filesystem::path(to_utf16(utf8));
}

bool same_file_name(std::string_view a, std::string_view b) {
  const std::wstring wide_a = to_utf16(a);
  const std::wstring wide_b = to_utf16(b);
  if (wide_a.size() > INT_MAX || wide_b.size() > INT_MAX)
    return false;
  // The ordinal comparison without case is the one NTFS makes of names.
  return ::CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                                static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace kovra::platform
