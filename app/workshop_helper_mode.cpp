/*
 * Recognises a helper start from the whole argument list, program path included, and passes the
 * platform's helper what follows the flag.
 */
#include "app/workshop_helper_mode.h"

#include "platform/os/os_services.h"
#include "platform/steam/helper_mode.h"

namespace kovra::app {

std::optional<int> run_workshop_helper(std::span<const std::string_view> args) {
  // The path, the flag and a Steam folder make three; item ids may be missing.
  if (args.size() < 3 || args[1] != platform::kWorkshopHelperFlag)
    return std::nullopt;
  auto io = platform::standard_helper_io();
  return platform::run_workshop_helper(*platform::system_os_services(), args.subspan(2), *io);
}

}  // namespace kovra::app
