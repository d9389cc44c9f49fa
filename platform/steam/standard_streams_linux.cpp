#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/steam/standard_streams.h"

namespace kovra::platform {

void keep_process_on_broken_pipe() {
  ::signal(SIGPIPE, SIG_IGN);
}

std::size_t read_standard_input(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(0, buffer.data(), buffer.size());
    if (got > 0)
      return static_cast<std::size_t>(got);
    if (got == 0 || errno != EINTR)
      return 0;
  }
}

void write_standard_output(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::write(1, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return;
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace kovra::platform
