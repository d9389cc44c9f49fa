#include <atomic>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/base/detached_thread.h"
#include "platform/steam/helper_mode.h"
#include "platform/steam/standard_streams.h"

namespace kovra::platform {

namespace {

constexpr std::size_t kReadPiece = 64;

class StandardHelperIo final : public HelperIo {
 public:
  explicit StandardHelperIo(WatchStarter start)
      : start_(std::move(start)), ended_(std::make_shared<std::atomic<bool>>(false)) {
    // A parent that went away must not end the helper by a signal on its next line.
    keep_process_on_broken_pipe();
  }

  bool start_input_watch() override {
    return start_([ended = ended_] {
      char buffer[kReadPiece];
      while (read_standard_input(buffer) > 0) {
      }
      ended->store(true);
    });
  }

  void write_line(std::string_view line) override {
    std::string bytes(line);
    bytes.push_back('\n');
    write_standard_output(bytes);
  }

  bool input_ended() override { return ended_->load(); }

  void pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

 private:
  WatchStarter start_;
  std::shared_ptr<std::atomic<bool>> ended_;
};

bool start_thread(std::function<void()> body) {
  try {
    start_detached_thread(std::move(body));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

std::unique_ptr<HelperIo> standard_helper_io(WatchStarter start) {
  return std::make_unique<StandardHelperIo>(start ? std::move(start) : WatchStarter(start_thread));
}

}  // namespace kovra::platform
