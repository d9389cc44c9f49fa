#include "tests/support/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

extern char** environ;

namespace kovra::test {

std::vector<std::string> environment_with(const EnvChanges& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    const auto name = entry.substr(0, entry.find('='));
    if (!changes.contains(name))
      out.push_back(std::move(entry));
  }
  for (const auto& [name, value] : changes)
    if (value)
      out.push_back(name + "=" + *value);
  return out;
}

namespace {

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts)
    out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Reads one line that a started program writes to the pipe, at most `limit`.
std::string read_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (line.empty() || line.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      throw std::runtime_error("no line from the started program: " + line);
    char c = 0;
    if (::read(fd, &c, 1) != 1)
      throw std::runtime_error("the started program closed its pipe: " + line);
    line.push_back(c);
  }
  line.pop_back();
  return line;
}

}  // namespace

Program::Program(const std::vector<std::string>& argv, const EnvChanges& env,
                 std::filesystem::path output_file, int keep_fd, std::optional<int>,
                 const std::string&)
    : first_argument_(argv.at(0)), output_file_(std::move(output_file)) {
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = environment_with(env);
  auto arg_ptrs = pointers(args);
  auto env_ptrs = pointers(envs);
  const int out = ::open(output_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0)
    throw std::runtime_error("cannot open " + output_file_.string());
  const pid_t test = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The program ends with the test that started it, also when the test is killed (a time-out)
    // and no destructor runs: in a group of its own, it would otherwise outlive the test program.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != test)
      ::_exit(127);
    ::setpgid(0, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    if (keep_fd >= 0)
      ::fcntl(keep_fd, F_SETFD, 0);
    ::execvpe(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
    ::_exit(127);
  }
  ::close(out);
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  ::setpgid(pid_, pid_);
}

Program::~Program() {
  if (!code_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  } else {
    ::kill(-pid_, SIGKILL);  // what it left behind in its group
  }
}

bool Program::wait_for_start(std::chrono::milliseconds limit) const {
  const auto proc = "/proc/" + std::to_string(pid_) + "/cmdline";
  return wait_until(
      [&] {
        std::ifstream in(proc, std::ios::binary);
        std::string first;
        return std::getline(in, first, '\0') && first == first_argument_;
      },
      limit);
}

std::optional<int> Program::wait(std::chrono::milliseconds limit) {
  if (code_)
    return code_;
  int status = 0;
  const bool ended = wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
  if (!ended)
    return std::nullopt;
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return code_;
}

ProgramEnd run_program(const std::vector<std::string>& argv, const EnvChanges& env,
                       std::chrono::milliseconds limit, std::optional<int>) {
  char name[] = "/tmp/kovra-run-XXXXXX";
  const int fd = ::mkstemp(name);
  ::close(fd);
  ProgramEnd f;
  {
    Program p(argv, env, name);
    f.code = p.wait(limit);
    f.output = p.output();
  }
  ::unlink(name);
  return f;
}

XServer::XServer(int width, int height) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  program_ = std::make_unique<Program>(
      // -noreset: when its last client leaves, a server that resets closes every connection
      // still being set up, and a launcher that connects just then cannot open its display.
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                               "-noreset", "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24"},
      EnvChanges{}, "/dev/null", fds[1]);
  ::close(fds[1]);
  display_ = ":" + read_line(fds[0], std::chrono::seconds(30));
  ::close(fds[0]);
}

SessionBus::SessionBus() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  program_ = std::make_unique<Program>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                               "--address=unix:path=" + (folder_ / "bus").string(),
                               "--print-address=" + std::to_string(fds[1])},
      EnvChanges{}, "/dev/null", fds[1]);
  ::close(fds[1]);
  address_ = read_line(fds[0], std::chrono::seconds(30));
  ::close(fds[0]);
}

}  // namespace kovra::test
