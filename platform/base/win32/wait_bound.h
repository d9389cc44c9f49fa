#pragma once

// The bound of a Win32 wait.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace kovra::platform {

// `limit` as the milliseconds a wait takes: none below 0, and never INFINITE, which is one more
// than the largest bound.
[[nodiscard]] inline DWORD wait_bound(std::chrono::milliseconds limit) {
  return static_cast<DWORD>(
      std::clamp<std::int64_t>(limit.count(), 0, static_cast<std::int64_t>(INFINITE) - 1));
}

}  // namespace kovra::platform
