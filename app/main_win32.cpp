// The program "kovra.exe": the download helper when started so, else the launcher window. A
// windowed program: no console opens with it, and the helper still speaks over the standard
// handles its parent gave it.

#include <windows.h>

#include <shellapi.h>

#include "app/app_identity.h"
#include "app/console_launcher.h"
#include "app/update/after_update.h"
#include "app/win32/window_launcher.h"
#include "app/workshop_helper_mode.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/process_ids.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// The command line in UTF-8 as the system holds it in UTF-16: the narrow arguments of main would
// have gone through the code page, and a Steam folder outside it would be lost.
std::vector<std::string> utf8_arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr)
    return args;
  for (int i = 0; i < count; ++i)
    args.push_back(kovra::platform::to_utf8(wide[i]));
  ::LocalFree(static_cast<HLOCAL>(wide));
  return args;
}

}  // namespace

int main() {
  // Before anything of the launcher exists: the helper child never meets the single-instance
  // guard, opens no window and never touches the data folder.
  const std::vector<std::string> args = utf8_arguments();
  const std::vector<std::string_view> views(args.begin(), args.end());
  if (auto code = kovra::app::run_workshop_helper(views))
    return *code;
  // A version an update has just started waits for the old one to end, and removes the old
  // program's file, which Windows keeps until then.
  kovra::app::settle_after_update(views, kovra::app::kAppId);
  const int code = views.size() > 1 && views[1] == kovra::app::kConsoleLauncherSwitch
                       ? kovra::app::run_console_launcher()
                       : kovra::app::run_window_launcher(kovra::app::installed_web_view());
  // The background loops are never joined and every state file is always written whole: the
  // process ends here without waiting for them.
  kovra::platform::end_this_process(code);
}
