#include "app/shell/launcher_start.h"

namespace kovra::app {

std::filesystem::path launcher_program_file() {
  // The file behind the kernel's name for it, read now: an update replaces that file, and a
  // launcher started after the replacement runs the new one.
  std::error_code unknown;
  return std::filesystem::read_symlink("/proc/self/exe", unknown);
}

}  // namespace kovra::app
