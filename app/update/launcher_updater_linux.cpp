#include "app/update/launcher_updater.h"
#include "app/update/program_files.h"

#include <system_error>

namespace kovra::app {

std::string this_platform_name() {
  return "linux-x86_64";
}

std::string system_failure_text(const platform::PlatformError& error) {
  if (error.os_code == 0)
    return error.text;
  return std::generic_category().message(error.os_code);
}

}  // namespace kovra::app
