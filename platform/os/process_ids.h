#pragma once

// Processes by their id: this one's, and whether another one has ended (the update's new version
// waits for the old one; a temporary file outlives only a process that has ended).

#include <chrono>
#include <cstdint>
#include <expected>

#include "platform/base/error.h"

namespace kovra::platform {

// This process's id.
[[nodiscard]] std::uint64_t this_process_id();

// Ends this process with `code` at once, once the C library's buffered output is written, and
// runs no library's exit code: the launcher's background threads are never joined, and an orderly
// exit on Windows first ends them wherever they stand and then runs every library's detach code,
// which waits forever on a lock one of them held (under Wine; Windows ends such a process with a
// code of its own).
[[noreturn]] void end_this_process(int code);

// Waits until the process has ended, at most `limit` (0 only looks): true once it has ended, false
// while it still runs at the limit; an error when it cannot be watched. An id that names no
// process has ended, and so has a process that ended while its id is still held (a child its
// parent has not collected, a process whose handle is open somewhere).
[[nodiscard]] std::expected<bool, PlatformError> process_ended(std::uint64_t id,
                                                               std::chrono::milliseconds limit);

}  // namespace kovra::platform
