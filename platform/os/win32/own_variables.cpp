#include "platform/os/win32/own_variables.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/win32/utf16.h"

namespace kovra::platform {

namespace {

struct OwnVariables {
  std::mutex mutex;
  std::vector<std::wstring> names;
};

OwnVariables& own_variables() {
  static OwnVariables* own = new OwnVariables;  // never freed: read by starts until the very end
  return *own;
}

bool same_variable_name(std::wstring_view a, std::wstring_view b) {
  return a.size() <= INT_MAX && b.size() <= INT_MAX &&
         ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool set_own_variable(std::string_view name, std::string_view value) {
  const std::wstring wide_name = to_utf16(name);
  OwnVariables& own = own_variables();
  const std::scoped_lock lock(own.mutex);
  const bool ours = std::ranges::any_of(
      own.names, [&](const std::wstring& known) { return same_variable_name(known, wide_name); });
  if (!ours && ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0) != 0)
    return true;
  if (::SetEnvironmentVariableW(wide_name.c_str(), to_utf16(value).c_str()) == FALSE)
    return false;
  if (!ours)
    own.names.push_back(wide_name);
  return true;
}

bool is_own_variable(std::wstring_view name) {
  OwnVariables& own = own_variables();
  const std::scoped_lock lock(own.mutex);
  return std::ranges::any_of(
      own.names, [&](const std::wstring& known) { return same_variable_name(known, name); });
}

}  // namespace kovra::platform
