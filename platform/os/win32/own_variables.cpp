#include "platform/os/win32/own_variables.h"

#include <windows.h>

#include <algorithm>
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

// Called under the lock.
bool is_named(const OwnVariables& own, std::wstring_view name) {
  return std::ranges::any_of(
      own.names, [&](const std::wstring& known) { return same_name_ignoring_case(known, name); });
}

}  // namespace

bool set_own_variable(std::string_view name, std::string_view value) {
  const std::wstring wide_name = to_utf16(name);
  OwnVariables& own = own_variables();
  const std::scoped_lock lock(own.mutex);
  const bool ours = is_named(own, wide_name);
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
  return is_named(own, name);
}

}  // namespace kovra::platform
