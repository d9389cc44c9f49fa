#include "platform/os/elevated_outcome.h"

#include <utility>

namespace kovra::platform {

std::optional<ElevatedRun> elevated_start_outcome(bool started, std::uint32_t last_error,
                                                  bool has_process) {
  if (!started) {
    if (last_error == kErrorCancelled)
      return ElevatedRun{ElevatedRun::Declined{}};
    return ElevatedRun{ElevatedRun::NotStarted{last_error}};
  }
  // Started, but through something that gives no process to wait on.
  if (!has_process)
    return ElevatedRun{ElevatedRun::NotStarted{0}};
  return std::nullopt;
}

ElevatedRun elevated_wait_outcome(std::uint32_t wait_answer, std::uint32_t wait_error,
                                  std::optional<std::uint32_t> exit_code, std::uint32_t exit_error,
                                  std::shared_ptr<ElevatedProcess> process) {
  if (wait_answer == kWaitFailed)
    return {ElevatedRun::WaitFailed{wait_error, std::move(process)}};
  if (wait_answer != kWaitObject0)
    return {ElevatedRun::TimedOut{std::move(process)}};
  if (exit_code)
    return {ElevatedRun::Exited{*exit_code}};
  return {ElevatedRun::NotStarted{exit_error}};
}

}  // namespace kovra::platform
