#pragma once

// An environment value set for a scope of a Windows test, the previous one put back after.

#include <windows.h>

#include <optional>
#include <string>

namespace kovra::test {

class ScopedWideEnv {
 public:
  // Unset when `value` is none.
  ScopedWideEnv(std::wstring name, const std::optional<std::wstring>& value)
      : name_(std::move(name)) {
    const DWORD size = ::GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (size > 0) {
      std::wstring old(size, L'\0');
      old.resize(::GetEnvironmentVariableW(name_.c_str(), old.data(), size));
      previous_ = std::move(old);
    }
    set(value);
  }
  ScopedWideEnv(const ScopedWideEnv&) = delete;
  ScopedWideEnv& operator=(const ScopedWideEnv&) = delete;
  ~ScopedWideEnv() { set(previous_); }

 private:
  void set(const std::optional<std::wstring>& value) const {
    ::SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
  }

  std::wstring name_;
  std::optional<std::wstring> previous_;
};

}  // namespace kovra::test
