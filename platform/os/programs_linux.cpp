#include <system_error>

#include "platform/os/programs.h"

namespace kovra::platform {

std::expected<std::filesystem::path, PlatformError> running_program_file() {
  // The file behind the kernel's name for it.
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    return std::unexpected(PlatformError::from_error_code(error, "readlink", "/proc/self/exe"));
  return program;
}

}  // namespace kovra::platform
