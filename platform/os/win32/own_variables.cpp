#include "platform/os/win32/own_variables.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/win32/utf16.h"

namespace kovra::platform {

namespace {

struct OwnVariable {
  std::wstring name;
  std::wstring value;
  int holds = 0;
};

struct OwnVariables {
  std::mutex mutex;
  std::vector<OwnVariable> variables;  // every one ever held, so that starts keep leaving it out
  int shell_starts = 0;                // running now
};

OwnVariables& own_variables() {
  static OwnVariables* own = new OwnVariables;  // never freed: read by starts until the very end
  return *own;
}

// Called under the lock.
OwnVariable* find(OwnVariables& own, std::wstring_view name) {
  const auto found = std::ranges::find_if(own.variables, [&](const OwnVariable& known) {
    return same_name_ignoring_case(known.name, name);
  });
  return found == own.variables.end() ? nullptr : &*found;
}

// Called under the lock: the environment as the holds and the shell's starts say. False when the
// system refused to put the variable in.
bool place(const OwnVariables& own, const OwnVariable& variable) {
  if (variable.holds > 0 && own.shell_starts == 0)
    return ::SetEnvironmentVariableW(variable.name.c_str(), variable.value.c_str()) != FALSE;
  ::SetEnvironmentVariableW(variable.name.c_str(), nullptr);  // fails only where it was not there
  return true;
}

// One start through the shell while it lives. Each change takes the lock for itself alone: a start
// may take as long as its handler likes, and a hold never waits for it.
class ShellStart {
 public:
  explicit ShellStart(OwnVariables& own) : own_(own) { count(+1); }
  ShellStart(const ShellStart&) = delete;
  ShellStart& operator=(const ShellStart&) = delete;
  ~ShellStart() { count(-1); }

 private:
  void count(int change) {
    const std::scoped_lock lock(own_.mutex);
    own_.shell_starts += change;
    for (const OwnVariable& variable : own_.variables)
      (void)place(own_, variable);
  }

  OwnVariables& own_;
};

}  // namespace

OwnVariableHold& OwnVariableHold::operator=(OwnVariableHold&& other) noexcept {
  if (this != &other) {
    release();
    name_ = std::exchange(other.name_, {});
  }
  return *this;
}

void OwnVariableHold::release() {
  if (name_.empty())
    return;
  OwnVariables& own = own_variables();
  const std::scoped_lock lock(own.mutex);
  if (OwnVariable* variable = find(own, std::exchange(name_, {})); variable != nullptr) {
    --variable->holds;
    (void)place(own, *variable);
  }
}

OwnVariableHold hold_own_variable(std::string_view name, std::string_view value) {
  const std::wstring wide_name = to_utf16(name);
  OwnVariables& own = own_variables();
  const std::scoped_lock lock(own.mutex);
  OwnVariable* variable = find(own, wide_name);
  if (variable == nullptr) {
    if (::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0) != 0)
      return {};  // the user's
    variable = &own.variables.emplace_back(OwnVariable{.name = wide_name, .value = {}, .holds = 0});
  }
  variable->value = to_utf16(value);
  ++variable->holds;
  if (!place(own, *variable)) {
    --variable->holds;
    (void)place(own, *variable);
    return {};
  }
  return OwnVariableHold(wide_name);
}

bool is_own_variable(std::wstring_view name) {
  OwnVariables& own = own_variables();
  const std::scoped_lock lock(own.mutex);
  return find(own, name) != nullptr;
}

void without_own_variables(const std::function<void()>& start) {
  const ShellStart running(own_variables());
  start();
}

}  // namespace kovra::platform
