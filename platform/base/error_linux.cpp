#include "platform/base/error.h"

#include <cerrno>

namespace kovra::platform {

PlatformError PlatformError::from_system_code(int code, std::string_view operation,
                                              std::string_view path) {
  return from_errno(code, operation, path);
}

PlatformError PlatformError::file_not_found(std::string_view operation, std::string_view path) {
  return from_errno(ENOENT, operation, path);
}

}  // namespace kovra::platform
