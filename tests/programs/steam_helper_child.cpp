// The download helper as Windows runs it: "--workshop-helper <Steam folder> <item ids>" on the
// system's own services, so Steam's client library is whatever "steam_api64.dll" the Steam folder
// holds. It first writes its process id to "helper_pid.txt" in its current folder (the parent
// starts it in the Steam folder), so that a test can read its exit code once it has ended.

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win32/utf16.h"
#include "platform/os/os_services.h"
#include "platform/steam/helper_mode.h"

int main() {
  using namespace kovra;
  std::ofstream("helper_pid.txt", std::ios::binary) << ::GetCurrentProcessId();
  // The arguments as the parent gave them, in UTF-8 (main's are in the ANSI code page).
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> texts;
  for (int i = 0; wide != nullptr && i < count; ++i)
    texts.push_back(platform::to_utf8(wide[i]));
  ::LocalFree(wide);
  const std::vector<std::string_view> args(texts.begin(), texts.end());
  if (args.size() < 3 || args[1] != platform::kWorkshopHelperFlag)
    return 5;
  auto io = platform::standard_helper_io();
  return platform::run_workshop_helper(*platform::system_os_services(), std::span(args).subspan(2),
                                       *io);
}
