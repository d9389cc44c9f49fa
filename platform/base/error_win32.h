#pragma once

// Windows' error codes (GetLastError, WSAGetLastError) as platform errors, for the `_win32.cpp`
// files.

#include <cstdint>
#include <string_view>

#include "platform/base/error.h"

namespace kovra::platform {

// The code's kind and the system's own text: "The system cannot find the file specified. (os
// error 2)".
[[nodiscard]] PlatformError win32_error(std::uint32_t code, std::string_view operation = {},
                                        std::string_view path = {});

// GetLastError() as a platform error.
[[nodiscard]] PlatformError last_win32_error(std::string_view operation = {},
                                             std::string_view path = {});

}  // namespace kovra::platform
