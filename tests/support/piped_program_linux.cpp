#include "tests/support/piped_program.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace kovra::test {

struct PipedProgram::Os {
  pid_t pid = -1;
  int to = -1;
  int from = -1;
  std::string buffer;
  bool ended = false;
};

PipedProgram::PipedProgram(const std::vector<std::string>& argv) : PipedProgram(argv, Start{}) {}

PipedProgram::PipedProgram(const std::vector<std::string>& argv, const Start& start)
    : os_(std::make_unique<Os>()) {
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  // Made before the fork: the child of a threaded process may only make plain system calls.
  std::vector<char*> args;
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> environment = environment_with(start.env);
  std::vector<char*> envs;
  for (auto& e : environment)
    envs.push_back(e.data());
  envs.push_back(nullptr);
  // Root gets every capability of its bounding set when it starts a program.
  const bool drop_overrides = start.file_modes_hold && ::geteuid() == 0;
  const pid_t test = ::getpid();
  os_->pid = ::fork();
  if (os_->pid == 0) {
    // Ends with the test, also when the test is killed before its destructors run.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != test)
      ::_exit(127);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    if (drop_overrides && (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                           ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
      ::_exit(126);
    ::execve(args[0], args.data(), envs.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  os_->to = in[1];
  os_->from = out[0];
}

PipedProgram::~PipedProgram() {
  if (os_->pid > 0 && !code_) {
    ::kill(os_->pid, SIGKILL);
    (void)wait_end();
  }
  ::close(os_->to);
  ::close(os_->from);
}

void PipedProgram::send(const std::string& line) const {
  const std::string bytes = line + "\n";
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::write(os_->to, bytes.data() + done, bytes.size() - done);
    if (got <= 0)
      return;
    done += static_cast<std::size_t>(got);
  }
}

void PipedProgram::close_input() {
  ::close(os_->to);
  os_->to = -1;
}

std::optional<std::string> PipedProgram::line(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (const auto end = os_->buffer.find('\n'); end != std::string::npos) {
      std::string out = os_->buffer.substr(0, end);
      os_->buffer.erase(0, end + 1);
      return out;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() < 0 || os_->ended)
      return std::nullopt;
    pollfd p{os_->from, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      continue;
    char chunk[4096];
    const ssize_t got = ::read(os_->from, chunk, sizeof chunk);
    if (got <= 0)
      os_->ended = true;
    else
      os_->buffer.append(chunk, static_cast<std::size_t>(got));
  }
}

std::chrono::system_clock::time_point PipedProgram::kill() {
  ::kill(os_->pid, SIGKILL);
  (void)wait_end();
  return std::chrono::system_clock::now();
}

int PipedProgram::wait_end() {
  if (!code_) {
    int status = 0;
    ::waitpid(os_->pid, &status, 0);
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return *code_;
}

}  // namespace kovra::test
