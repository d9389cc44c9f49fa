#pragma once

// A child program with a pipe to its standard input and one from its standard output (its error
// output is the test's own), read line by line with a bound on each wait: the launcher without
// its window as the crash test and the program's own scenarios drive it.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/programs.h"

namespace kovra::test {

class PipedProgram {
 public:
  // Starts argv[0] with the rest as its arguments; throws when it cannot.
  explicit PipedProgram(const std::vector<std::string>& argv);
#ifndef _WIN32
  struct Start {
    EnvChanges env;
    // The program is held to the modes of files and folders even when the test runs as root: the
    // capabilities that override them are taken out of its bounding set before it starts (a
    // start that cannot do so ends with 126).
    bool file_modes_hold = false;
  };
  PipedProgram(const std::vector<std::string>& argv, const Start& start);
#endif
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;
  // Kills it when it still runs.
  ~PipedProgram();

  // Writes the line and "\n"; a child that has gone is not an error (its answers tell).
  void send(const std::string& line) const;
  // Ends its standard input.
  void close_input();

  // The next whole line of its output, waiting at most `limit`; none at the limit or the end.
  [[nodiscard]] std::optional<std::string> line(std::chrono::milliseconds limit);
  // Every line it wrote before it ended (each waited for at most 5 s).
  [[nodiscard]] std::vector<std::string> rest();

  // Kills it and waits for its end; gives the moment it was known to be dead.
  std::chrono::system_clock::time_point kill();
  // Waits for its end: its exit code (128 plus the signal for one ended by a signal).
  int wait_end();

  struct Os;

 private:
  std::unique_ptr<Os> os_;
  std::optional<int> code_;
};

}  // namespace kovra::test
