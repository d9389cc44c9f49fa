#include "app/shell/launcher_start.h"
#include "platform/os/programs.h"

namespace kovra::app {

std::filesystem::path launcher_program_file() {
  // Without its own path the launcher still runs; an install then fails with the system's text.
  return platform::running_program_file().value_or(std::filesystem::path());
}

}  // namespace kovra::app
