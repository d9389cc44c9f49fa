// The download helper on its own, until the launcher's window program (which starts itself in
// helper mode) exists: "kovra_workshop_helper --workshop-helper <Steam folder> <item ids>".

#include <string_view>
#include <vector>

#include "platform/steam/helper_mode.h"

int main(int argc, char** argv) {
  using namespace kovra::platform;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty() || args.front() != kWorkshopHelperFlag)
    return static_cast<int>(3);
  auto io = standard_helper_io();
  return run_workshop_helper(*system_os_services(), std::span(args).subspan(1), *io);
}
