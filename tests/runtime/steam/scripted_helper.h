#pragma once

// A download helper child that the test writes for: its output lines come from the test, it ends
// when its input is closed (as the real helper does) or when the test ends it. The parent side
// (reader thread, polls, stops) is the launcher's own.

#include "core/steam/helper_protocol.h"
#include "platform/os/os_services.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kovra::test {

class HelperScript {
 public:
  // Queues one protocol line of the child.
  void say(const core::HelperMessage& message) { write(core::format_helper_line(message) + "\n"); }

  void write(std::string bytes) {
    std::lock_guard lock(mutex_);
    chunks_.push_back(std::move(bytes));
    changed_.notify_all();
  }

  // The output ends; with `exit`, the process is gone too.
  void end_output(bool exit = true) {
    std::lock_guard lock(mutex_);
    output_closed_ = true;
    exited_ = exited_ || exit;
    changed_.notify_all();
  }

  // Blocks until the parent's reader has taken in everything written so far.
  void wait_read() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return chunks_.empty() && (reader_waiting_ || reader_done_); });
  }

  [[nodiscard]] bool input_closed() const {
    std::lock_guard lock(mutex_);
    return input_closed_;
  }
  [[nodiscard]] bool exited() const {
    std::lock_guard lock(mutex_);
    return exited_;
  }
  [[nodiscard]] std::vector<std::string> args() const {
    std::lock_guard lock(mutex_);
    return args_;
  }

  // The child's side of the pipes.
  std::optional<std::size_t> read(std::span<char> buffer) {
    std::unique_lock lock(mutex_);
    reader_waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !chunks_.empty() || output_closed_; });
    reader_waiting_ = false;
    if (chunks_.empty()) {
      reader_done_ = true;
      changed_.notify_all();
      return 0;
    }
    std::string& front = chunks_.front();
    const std::size_t n = std::min(buffer.size(), front.size());
    std::memcpy(buffer.data(), front.data(), n);
    front.erase(0, n);
    if (front.empty()) {
      chunks_.pop_front();
    }
    return n;
  }
  void close_input() {
    std::lock_guard lock(mutex_);
    input_closed_ = true;
    if (exit_on_input_close) {
      output_closed_ = true;
      exited_ = true;
    }
    changed_.notify_all();
  }
  void started(std::vector<std::string> args) {
    std::lock_guard lock(mutex_);
    args_ = std::move(args);
  }

  bool exit_on_input_close = true;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> chunks_;
  std::vector<std::string> args_;
  bool output_closed_ = false;
  bool input_closed_ = false;
  bool exited_ = false;
  bool reader_waiting_ = false;
  bool reader_done_ = false;
};

class ScriptedOutput final : public platform::ChildOutput {
 public:
  explicit ScriptedOutput(std::shared_ptr<HelperScript> script) : script_(std::move(script)) {}
  std::optional<std::size_t> read(std::span<char> buffer) override { return script_->read(buffer); }

 private:
  std::shared_ptr<HelperScript> script_;
};

class ScriptedInput final : public platform::ChildInput {
 public:
  explicit ScriptedInput(std::shared_ptr<HelperScript> script) : script_(std::move(script)) {}
  ~ScriptedInput() override { script_->close_input(); }

 private:
  std::shared_ptr<HelperScript> script_;
};

class ScriptedProcess final : public platform::ChildProcess {
 public:
  explicit ScriptedProcess(std::shared_ptr<HelperScript> script) : script_(std::move(script)) {}
  std::optional<bool> has_exited() override { return script_->exited(); }
  void terminate_and_wait() override { script_->end_output(true); }

 private:
  std::shared_ptr<HelperScript> script_;
};

}  // namespace kovra::test
