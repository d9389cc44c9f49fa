#pragma once

// A launcher updater whose check and install answer what the test scripts, at once or when the
// test releases them, and whose install step records that it ran.

#include "runtime/async/cancel_signal.h"
#include "runtime/coordinator/config/coordinator_config.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovra::test {

class ScriptedUpdater final : public runtime::LauncherUpdater {
 public:
  using CheckAnswer = std::expected<std::optional<std::string>, std::string>;
  // What an install yields: the install step with the text its run returns, or a failure text.
  using InstallAnswer = std::expected<std::string, std::string>;

  // Answers of the coming checks, in order; with none left a check never ends.
  std::deque<CheckAnswer> checks;
  // Answers of the coming installs, in order; with none left an install never ends.
  std::deque<InstallAnswer> installs;
  // While set, an install waits for it to be raised before it answers.
  std::optional<runtime::async::CancelSignal> install_gate;
  // While set, an install throws this text instead of answering.
  std::optional<std::string> install_throws;

  std::size_t checks_made = 0;
  std::vector<std::string> installs_asked;
  std::shared_ptr<std::size_t> steps_run = std::make_shared<std::size_t>(0);

  asio::awaitable<CheckAnswer> check() override {
    ++checks_made;
    if (checks.empty()) {
      // Ends only when the waiter gives up on it.
      co_await never_.wait();
      co_return std::unexpected(std::string("abandoned"));
    }
    CheckAnswer answer = std::move(checks.front());
    checks.pop_front();
    co_return answer;
  }

  asio::awaitable<std::expected<std::unique_ptr<runtime::PreparedInstall>, std::string>> install(
      std::string version) override {
    installs_asked.push_back(version);
    if (install_gate) {
      auto gate = *install_gate;
      co_await gate.wait();
    }
    if (install_throws) {
      throw std::runtime_error(*install_throws);
    }
    if (installs.empty()) {
      co_await never_.wait();
      co_return std::unexpected(std::string("abandoned"));
    }
    InstallAnswer answer = std::move(installs.front());
    installs.pop_front();
    if (!answer) {
      co_return std::unexpected(std::move(answer.error()));
    }
    co_return std::make_unique<Step>(std::move(*answer), steps_run);
  }

 private:
  class Step final : public runtime::PreparedInstall {
   public:
    Step(std::string text, std::shared_ptr<std::size_t> runs)
        : text_(std::move(text)), runs_(std::move(runs)) {}
    std::string run() override {
      ++*runs_;
      return text_;
    }

   private:
    std::string text_;
    std::shared_ptr<std::size_t> runs_;
  };

  runtime::async::CancelSignal never_;
};

}  // namespace kovra::test
