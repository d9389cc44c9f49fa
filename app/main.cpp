// The program "kovra": the download helper when started so, its version when asked, else the
// launcher window (or, for the tests that drive the program itself, the launcher without it).

#include "app/app_identity.h"
#include "app/console_launcher.h"
#include "app/linux/start_marks.h"
#include "app/linux/window_launcher.h"
#include "app/update/after_update.h"
#include "app/workshop_helper_mode.h"
#include "build_version.h"
#include "platform/os/process_ids.h"

#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  // Before anything of the window exists: the helper child never meets the single-instance guard,
  // opens no window and touches no data folder.
  const std::vector<std::string_view> args(argv, argv + argc);
  // What a release checks of the program it publishes: the version it was built as.
  if (args.size() == 2 && args[1] == kovra::app::kVersionSwitch) {
    std::printf("kovra %.*s\n", static_cast<int>(kovra::kBuildVersion.size()),
                kovra::kBuildVersion.data());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (auto code = kovra::app::run_workshop_helper(args))
    return *code;
  kovra::app::follow_start_marks();
  // A version an update has just started waits for the old one to end, which lets go of the
  // instance lock and the session bus name, before it builds its application and takes them.
  kovra::app::settle_after_update(args, kovra::app::kAppId);
  const int code = args.size() > 1 && args[1] == kovra::app::kConsoleLauncherSwitch
                       ? kovra::app::run_console_launcher()
                       : kovra::app::run_window_launcher(argc > 0 ? argv[0] : KOVRA_PROGRAM_NAME);
  // The background loops are never joined and every state file is always written whole: the
  // process ends here without waiting for them.
  kovra::platform::end_this_process(code);
}
