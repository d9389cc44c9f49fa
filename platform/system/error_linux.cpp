/*
 * On Linux a system error code is an errno value, so from_errno builds the error.
 */
#include "platform/system/error.h"

namespace kovra::platform {

PlatformError PlatformError::from_system_code(int code, std::string_view operation,
                                              std::string_view path) {
  return from_errno(code, operation, path);
}

}  // namespace kovra::platform
