// A process descriptor, readable once the process has ended (also while its parent has not yet
// collected it).

#include "platform/os/process_ids.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kovra::platform {

std::uint64_t this_process_id() {
  return static_cast<std::uint64_t>(::getpid());
}

void end_this_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

std::expected<bool, PlatformError> process_ended(std::uint64_t id,
                                                 std::chrono::milliseconds limit) {
  if (id > static_cast<std::uint64_t>(INT_MAX))
    return true;  // no process has such an id here
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0U);
  if (fd < 0) {
    const int error = errno;
    if (error == ESRCH)
      return true;
    return std::unexpected(PlatformError::from_errno(error));
  }
  pollfd watched{.fd = static_cast<int>(fd), .events = POLLIN, .revents = 0};
  const auto end = std::chrono::steady_clock::now() + limit;
  std::expected<bool, PlatformError> result = false;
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
      result = std::unexpected(PlatformError::from_errno(errno));
      break;
    }
  }
  ::close(static_cast<int>(fd));
  return result;
}

}  // namespace kovra::platform
