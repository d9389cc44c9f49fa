// Stands in for a system tool that the launcher starts as administrator (netsh, sc, powershell …),
// and, built as a windowed program, for a handler the shell starts for an address. It takes its
// orders from "orders.txt" in its working folder, else beside itself (the shell chooses a handler's
// working folder), one a line, so that it accepts any argument line it is given:
//   record FILE      append its whole command line (UTF-8) and a line feed to FILE
//   wait-event NAME  wait until the named event is set
//   touch FILE       create FILE
//   console FILE     write to FILE "window 1" when it has a visible console window (else
//                    "window 0"), then "process ID" for each process attached to its console
//   environment FILE write its environment to FILE, a "name=value" line (UTF-8) each
//   exit CODE        end with the exit code
// Without orders it ends at once with exit code 0. Windows only.

#include <windows.h>

#include "tests/programs/wide_text.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path own_folder() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return std::filesystem::path(std::wstring(path, length)).parent_path();
}

}  // namespace

int main() {
  using kovra::test::utf16;
  using kovra::test::utf8;
  std::ifstream orders("orders.txt", std::ios::binary);
  if (!orders.is_open())
    orders.open(own_folder() / "orders.txt", std::ios::binary);
  std::string line;
  while (std::getline(orders, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const auto space = line.find(' ');
    const std::string order = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (order == "record") {
      std::ofstream out(std::filesystem::path(utf16(value)), std::ios::binary | std::ios::app);
      out << utf8(::GetCommandLineW()) << '\n';
      if (!out.flush())
        return 101;
    } else if (order == "wait-event") {
      const HANDLE event = ::OpenEventW(SYNCHRONIZE, FALSE, utf16(value).c_str());
      if (event == nullptr || ::WaitForSingleObject(event, INFINITE) != WAIT_OBJECT_0)
        return 102;
      ::CloseHandle(event);
    } else if (order == "touch") {
      std::ofstream out(std::filesystem::path(utf16(value)), std::ios::binary);
      if (!out)
        return 103;
    } else if (order == "console") {
      std::ofstream out(std::filesystem::path(utf16(value)), std::ios::binary);
      const HWND window = ::GetConsoleWindow();
      out << "window " << (window != nullptr && ::IsWindowVisible(window) ? 1 : 0) << '\n';
      DWORD ids[64];
      const DWORD count = ::GetConsoleProcessList(ids, 64);
      for (DWORD i = 0; i < count && i < 64; ++i)
        out << "process " << ids[i] << '\n';
      if (!out.flush())
        return 104;
    } else if (order == "environment") {
      std::ofstream out(std::filesystem::path(utf16(value)), std::ios::binary);
      wchar_t* block = ::GetEnvironmentStringsW();
      for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';) {
        const std::wstring text(entry);
        out << utf8(text) << '\n';
        entry += text.size() + 1;
      }
      if (block != nullptr)
        ::FreeEnvironmentStringsW(block);
      if (!out.flush())
        return 105;
    } else if (order == "exit") {
      ::ExitProcess(static_cast<UINT>(std::stoul(value)));
    }
  }
  return 0;
}
