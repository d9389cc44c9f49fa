#pragma once

// For tests of readers that must never wait on a FIFO: a thread that, should the test's step not
// be done long after it began, opens and closes the FIFO's writing end (and again, as long as the
// step goes on), so that a reader waiting for a writer ends and the test fails instead of hanging
// for good. A step that passes never waits for it.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

namespace kovra::test {

class FifoWatch {
 public:
  explicit FifoWatch(std::filesystem::path fifo,
                     std::chrono::seconds give_up = std::chrono::seconds(120))
      : fifo_(std::move(fifo)), watch_([this, give_up] {
          std::unique_lock lock(mutex_);
          auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(give_up);
          while (!done_cv_.wait_for(lock, wait, [this] { return done_; })) {
            let_go_ = true;
            // A reader waiting in its open counts as the FIFO's reader: this open does not wait.
            const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
              ::close(writer);
            // The step may open it again; from now on every reader is let go soon.
            wait = std::chrono::milliseconds(100);
          }
        }) {}
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;
  ~FifoWatch() { (void)done(); }

  // Whether a reader had to be let go so far; the watch goes on.
  [[nodiscard]] bool let_go() {
    const std::scoped_lock lock(mutex_);
    return let_go_;
  }

  // Ends the watch: whether a reader had to be let go.
  [[nodiscard]] bool done() {
    {
      const std::scoped_lock lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    if (watch_.joinable())
      watch_.join();
    return let_go_;
  }

 private:
  std::filesystem::path fifo_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool let_go_ = false;
  std::thread watch_;
};

}  // namespace kovra::test
