#include "platform/base/win32/utf16.h"

#include <windows.h>

#include <limits>

namespace kovra::platform {

std::wstring to_utf16(std::string_view text) {
  if (text.empty() || text.size() > std::numeric_limits<int>::max())
    return {};
  const int length = static_cast<int>(text.size());
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (units <= 0)
    return {};
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), units);
  return out;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty() || text.size() > std::numeric_limits<int>::max())
    return {};
  const int length = static_cast<int>(text.size());
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0)
    return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

bool same_name_ignoring_case(std::wstring_view a, std::wstring_view b) {
  constexpr auto kMost = static_cast<std::size_t>(std::numeric_limits<int>::max());
  return a.size() <= kMost && b.size() <= kMost &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace kovra::platform
