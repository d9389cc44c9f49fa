#include <windows.h>

#include <stdexcept>
#include <string>

#include "tests/support/child_process.h"

namespace kovra::test {

pid_t dead_process_id() {
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    throw std::runtime_error("no system folder");
  const std::wstring program = std::wstring(system, length) + L"\\cmd.exe";
  std::wstring command = L"\"" + program + L"\" /c exit 0";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
    throw std::runtime_error("cannot start cmd.exe");
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<pid_t>(process.dwProcessId);
}

WithoutFileAccessOverride::WithoutFileAccessOverride() = default;

WithoutFileAccessOverride::~WithoutFileAccessOverride() = default;

}  // namespace kovra::test
