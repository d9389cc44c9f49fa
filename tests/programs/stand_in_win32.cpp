// Steam and the game in the Windows tests: this program copied under their names. Started, it
// first writes its arguments, one a line in UTF-8, and then "cwd=" and its current folder, to a
// file of the copy's name plus ".args" beside it, and sets the event named by
// KOVRA_STAND_IN_EVENT, if any, so that a test that started it detached knows it ran. Then a file
// of the copy's name plus ".script" beside it says what it does, one step a line:
//
//   start NAME      starts the program NAME of its own folder there, and does not wait for it
//   sleep SECONDS   waits
//   report FOLDER   leaves an empty file in FOLDER named by its process id in decimal
//   exit CODE       ends with that code at once
//
// Without a script it waits as many seconds as its first argument says (600 without one).

#include <windows.h>

#include <shellapi.h>

#include "tests/programs/wide_text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::filesystem::path own_path() {
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path;
}

void record_start(const std::filesystem::path& self, int count, wchar_t** args) {
  std::ofstream record(std::filesystem::path(self.wstring() + L".args"), std::ios::binary);
  for (int i = 1; i < count; ++i)
    record << kovra::test::utf8(args[i]) << '\n';
  record << "cwd=" << kovra::test::utf8(std::filesystem::current_path().wstring()) << '\n';
}

void signal_started() {
  wchar_t name[256];
  const DWORD length = ::GetEnvironmentVariableW(L"KOVRA_STAND_IN_EVENT", name, 256);
  if (length == 0 || length >= 256)
    return;
  const HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
  if (event != nullptr) {
    ::SetEvent(event);
    ::CloseHandle(event);
  }
}

void wait_seconds(unsigned long seconds) {
  ::Sleep(static_cast<DWORD>(seconds * 1000));
}

bool start(const std::filesystem::path& program) {
  std::wstring line = L"\"" + program.wstring() + L"\"";
  const std::wstring folder = program.parent_path().wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW | DETACHED_PROCESS, nullptr, folder.c_str(), &startup,
                       &started) == FALSE)
    return false;
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return true;
}

}  // namespace

int main() {
  const std::filesystem::path self = own_path();
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (args == nullptr)
    count = 0;
  record_start(self, count, args);
  signal_started();
  std::ifstream script(std::filesystem::path(self.wstring() + L".script"));
  if (!script) {
    wait_seconds(count > 1 ? std::wcstoul(args[1], nullptr, 10) : 600);
    return 0;
  }
  for (std::string line; std::getline(script, line);) {
    std::istringstream step(line);
    std::string what;
    std::string value;
    step >> what;
    std::getline(step >> std::ws, value);
    if (what == "start" && !start(self.parent_path() / value))
      return 2;
    if (what == "sleep")
      wait_seconds(std::strtoul(value.c_str(), nullptr, 10));
    if (what == "report")
      std::ofstream(std::filesystem::path(value) / std::to_string(::GetCurrentProcessId()));
    if (what == "exit")
      ::ExitProcess(static_cast<UINT>(std::strtoul(value.c_str(), nullptr, 10)));
  }
  return 0;
}
