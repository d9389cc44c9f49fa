// Waiting for the old version's process, on Linux: a process descriptor, readable once the process
// has ended (also while its parent has not yet collected it).

#include "app/update/after_update.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kovra::app {

ProcessId this_process_id() {
  return static_cast<ProcessId>(::getpid());
}

std::expected<bool, std::string> wait_for_process_end(ProcessId process,
                                                      std::chrono::milliseconds limit) {
  if (process > static_cast<ProcessId>(INT_MAX))
    return true;  // no process has such an id here
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(process), 0U);
  if (fd < 0) {
    const int error = errno;
    if (error == ESRCH)
      return true;
    return std::unexpected(std::string(std::strerror(error)));
  }
  pollfd watched{.fd = static_cast<int>(fd), .events = POLLIN, .revents = 0};
  const auto end = std::chrono::steady_clock::now() + limit;
  std::expected<bool, std::string> result = false;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    const int n =
        ::poll(&watched, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX)));
    if (n > 0) {
      result = true;
      break;
    }
    if (n == 0)
      break;
    if (errno != EINTR) {
      result = std::unexpected(std::string(std::strerror(errno)));
      break;
    }
  }
  ::close(static_cast<int>(fd));
  return result;
}

}  // namespace kovra::app
