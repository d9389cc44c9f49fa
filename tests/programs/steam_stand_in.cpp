// A stand-in for "steam.exe": writes its arguments, one a line in UTF-8, and its current folder
// to "stand_in_args.txt" beside itself, then sets the event named by KOVRA_STAND_IN_EVENT, if
// any, so that a test that started it detached knows it ran.

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1)
    return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.pop_back();
  return out;
}

std::wstring own_folder() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  {
    std::ofstream record(std::filesystem::path(own_folder() + L"stand_in_args.txt"),
                         std::ios::binary);
    for (int i = 1; wide != nullptr && i < count; ++i)
      record << utf8(wide[i]) << '\n';
    wchar_t folder[MAX_PATH];
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, folder);
    record << "cwd=" << (length > 0 && length < MAX_PATH ? utf8(folder) : "?") << '\n';
  }
  ::LocalFree(wide);
  wchar_t name[256];
  const DWORD length = ::GetEnvironmentVariableW(L"KOVRA_STAND_IN_EVENT", name, 256);
  if (length > 0 && length < 256) {
    const HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (event != nullptr) {
      ::SetEvent(event);
      ::CloseHandle(event);
    }
  }
  return 0;
}
