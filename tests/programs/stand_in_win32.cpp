// Steam and the game in the Windows scenarios: this program copied under their names. Beside a
// copy, a file of the copy's name plus ".script" says what it does, one step a line:
//
//   start NAME      starts the program NAME of its own folder there, and does not wait for it
//   sleep SECONDS   waits
//   report FOLDER   leaves an empty file in FOLDER named by its process id in decimal
//   exit CODE       ends with that code at once
//
// Without a script it waits as many seconds as its first argument says (600 without one).

#include <windows.h>

#include <shellapi.h>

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
  std::ifstream script(std::filesystem::path(self.wstring() + L".script"));
  if (!script) {
    int count = 0;
    LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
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
