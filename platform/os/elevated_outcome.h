#pragma once

// What the system's answers to an elevated start make of it. Kept apart from the calls themselves
// so that every answer can be checked, also those a test machine never gives (a declined prompt).

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/os/machine_services.h"

namespace kovra::platform {

// WaitForSingleObject's answers.
inline constexpr std::uint32_t kWaitObject0 = 0;
inline constexpr std::uint32_t kWaitTimeout = 0x102;
inline constexpr std::uint32_t kWaitFailed = 0xFFFFFFFF;

// The start itself: none when ShellExecuteExW started a process whose handle came back, else the
// outcome (the prompt declined, or the error of a start that did not happen).
[[nodiscard]] std::optional<ElevatedRun> elevated_start_outcome(bool started,
                                                                std::uint32_t last_error,
                                                                bool has_process);

// The wait on a started process: the wait's answer and the error that came with a failed one,
// then the exit code when GetExitCodeProcess gave one, else its error. A process whose end was not
// seen is handed back with the outcome.
[[nodiscard]] ElevatedRun elevated_wait_outcome(std::uint32_t wait_answer, std::uint32_t wait_error,
                                                std::optional<std::uint32_t> exit_code,
                                                std::uint32_t exit_error,
                                                std::shared_ptr<ElevatedProcess> process);

}  // namespace kovra::platform
