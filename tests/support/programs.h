#pragma once

// Programs that tests start and watch: the launcher itself, an X server, a session bus.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kovra::test {

// Environment changes for a started program: a value sets the variable, none removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

#ifndef _WIN32
// This process's environment ("NAME=value" each) with the changes made.
[[nodiscard]] std::vector<std::string> environment_with(const EnvChanges& changes);
#endif

// A program running in the background in a process group of its own, its standard output and error
// going to one file. The group is killed when the object goes.
class Program {
 public:
  // `keep_fd`, a descriptor the program keeps, is Linux's; `show`, the wShowWindow of the
  // program's STARTUPINFO (as a shortcut's "Run" choice gives it), and `desktop`, the window
  // station and desktop the program runs on ("<station>\<desktop>", else this program's), are
  // Windows's.
  Program(const std::vector<std::string>& argv, const EnvChanges& env,
          std::filesystem::path output_file, int keep_fd = -1,
          std::optional<int> show = std::nullopt, const std::string& desktop = {});
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();

  [[nodiscard]] pid_t pid() const { return pid_; }
  // Until the process runs the program it was started with, at most `limit`; whether it does. The
  // constructor returns as soon as the process is made, while it is still a copy of this one (of
  // this one's name in the process list); a program that cannot start never does.
  [[nodiscard]] bool wait_for_start(std::chrono::milliseconds limit) const;
  // The exit code (128 plus the signal for a killed one) once it has ended, waiting at most
  // `limit`; none while it still runs.
  [[nodiscard]] std::optional<int> wait(std::chrono::milliseconds limit);
  [[nodiscard]] std::string output() const;

 private:
  pid_t pid_ = -1;
  [[maybe_unused]] void* handle_ = nullptr;  // the process's own handle on Windows
  std::string first_argument_;
  std::optional<int> code_;
  std::filesystem::path output_file_;
};

struct ProgramEnd {
  std::optional<int> code;  // none: killed at the limit
  std::string output;
};

// Runs a program to its end, killing it at the limit.
[[nodiscard]] ProgramEnd run_program(const std::vector<std::string>& argv, const EnvChanges& env,
                                     std::chrono::milliseconds limit,
                                     std::optional<int> show = std::nullopt);

// Looks at `condition` until it holds, at most `limit`; whether it held.
[[nodiscard]] bool wait_until(const std::function<bool()>& condition,
                              std::chrono::milliseconds limit);

// An X server of its own on a free display, with one screen of the given size.
class XServer {
 public:
  XServer(int width, int height);
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  std::unique_ptr<Program> program_;
  std::string display_;
};

// A session bus of its own.
class SessionBus {
 public:
  SessionBus();
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  // Where the bus listens: a killed bus leaves its socket behind, which goes with this folder.
  TempDir folder_;
  std::unique_ptr<Program> program_;
  std::string address_;
};

}  // namespace kovra::test
