#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "platform/steam/helper_mode.h"

namespace kovra::platform {

namespace {

class StandardHelperIo final : public HelperIo {
 public:
  StandardHelperIo() : ended_(std::make_shared<std::atomic<bool>>(false)) {
    // A parent that went away must not end the helper by a signal on its next line.
    ::signal(SIGPIPE, SIG_IGN);
    try {
      std::thread([ended = ended_] {
        char buffer[256];
        for (;;) {
          const ssize_t got = ::read(0, buffer, sizeof buffer);
          if (got > 0 || (got < 0 && errno == EINTR))
            continue;
          break;
        }
        ended->store(true);
      }).detach();
    } catch (const std::system_error&) {
      // Without a watcher the stop could never be seen; stop at the first pass instead.
      ended_->store(true);
    }
  }

  void write_line(std::string_view line) override {
    std::string bytes(line);
    bytes.push_back('\n');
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

  bool input_ended() override { return ended_->load(); }

  void pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

 private:
  std::shared_ptr<std::atomic<bool>> ended_;
};

}  // namespace

std::unique_ptr<HelperIo> standard_helper_io() {
  return std::make_unique<StandardHelperIo>();
}

}  // namespace kovra::platform
