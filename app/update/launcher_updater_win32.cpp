#include "app/update/launcher_updater.h"
#include "app/update/program_files.h"

namespace kovra::app {

std::string this_platform_name() {
  return "windows-x86_64";
}

std::string system_failure_text(const platform::PlatformError& error) {
  return error.text;
}

}  // namespace kovra::app
