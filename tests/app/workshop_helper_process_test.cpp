// The program started as the download helper, the way the launcher starts it: its own standard
// input and output as pipes, a bare environment without display, bus or data folders.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/steam/helper_protocol.h"
#include "tests/support/temp_dir.h"

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 60s;  // generous: a loaded machine; a passing run takes a fraction of it

std::string line(std::string_view text) {
  return std::string(core::kHelperMarker) + std::string(text) + "\n";
}

// The exit code of a child of this process (or an orphan it took in), or 128 plus the signal that
// ended it; none when it outlives the limit.
std::optional<int> wait_for(pid_t pid) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0)
    return std::nullopt;
  pollfd p{pidfd, POLLIN, 0};
  const bool ended = ::poll(&p, 1, static_cast<int>(kLimit / 1ms)) > 0;
  ::close(pidfd);
  int status = 0;
  if (!ended || ::waitpid(pid, &status, 0) != pid)
    return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the parent holds of the child's pipes when the child starts: an end the parent has already
// closed stands for a parent that is gone.
enum class End { Held, Closed };

class HelperChild {
 public:
  HelperChild(const std::vector<std::string>& argv, const std::string& home, End input,
              End output) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("no pipes");
    input_ = in[1];
    output_ = out[0];
    if (input == End::Closed)
      close_input();
    if (output == End::Closed)
      close_output();

    std::vector<std::string> texts = argv;
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home, "LANG=C.UTF-8"};
    std::vector<char*> arg_ptrs = pointers(texts);
    std::vector<char*> env_ptrs = pointers(env);
    pid_ = ::fork();
    if (pid_ == 0) {
      // The launcher's children start with the default signal handling, whatever the test's is.
      ::signal(SIGPIPE, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execve(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid_ < 0)
      throw std::runtime_error("no child");
  }

  HelperChild(const HelperChild&) = delete;
  HelperChild& operator=(const HelperChild&) = delete;

  ~HelperChild() {
    if (!code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    close_input();
    close_output();
  }

  void close_input() { close_fd(input_); }
  void close_output() { close_fd(output_); }

  // One line of the child's output, line feed included; empty when the output ended or the limit
  // passed.
  std::string read_line() {
    std::string got;
    while (got.empty() || got.back() != '\n') {
      pollfd p{output_, POLLIN, 0};
      char c = 0;
      if (::poll(&p, 1, static_cast<int>(kLimit / 1ms)) <= 0 || ::read(output_, &c, 1) != 1)
        return got;
      got.push_back(c);
    }
    return got;
  }

  // Everything the child writes until its output ends.
  std::string read_all() {
    std::string all;
    for (std::string next = read_line(); !next.empty(); next = read_line())
      all += next;
    return all;
  }

  [[nodiscard]] pid_t pid() const { return pid_; }

  std::optional<int> wait() {
    code_ = wait_for(pid_);
    return code_;
  }

 private:
  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts)
      out.push_back(t.data());
    out.push_back(nullptr);
    return out;
  }
  static void close_fd(int& fd) {
    if (fd >= 0)
      ::close(fd);
    fd = -1;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::optional<int> code_;
};

class WorkshopHelperProcess : public ::testing::Test {
 protected:
  WorkshopHelperProcess() {
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(steam());
  }

  [[nodiscard]] std::filesystem::path home() const { return dir_ / "home"; }
  [[nodiscard]] std::filesystem::path steam() const { return dir_ / "steam"; }
  [[nodiscard]] bool home_untouched() const { return std::filesystem::is_empty(home()); }

  TempDir dir_;
};

// This system has no loader for Steam's client library: every start of the real program reports it
// and ends with 3, whatever the folder, the environment or the parent's state.
TEST_F(WorkshopHelperProcess, TheProgramReportsSteamsLibraryUnsupportedAndEndsWithThree) {
  struct Row {
    std::string name;
    std::string folder;
    bool library_file = false;
    bool read_only_home = false;
    End input = End::Held;
  };
  const std::vector<Row> rows = {
      {"a folder without the library", steam().string()},
      {"a folder holding a library file", steam().string(), true},
      {"a relative folder", "steam"},
      {"an empty folder text", ""},
      {"a folder that does not exist", (dir_ / "missing").string()},
      {"a home nobody may write", steam().string(), false, true},
      {"an input closed from the start", steam().string(), false, false, End::Closed},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(steam() / "steam_api64.dll");
    if (row.library_file) {
      dir_.write("steam/steam_api64.dll", "MZ");
    }
    ::chmod(home().c_str(), row.read_only_home ? 0555 : 0755);
    HelperChild child({KOVRA_PROGRAM, "--workshop-helper", row.folder, "42"}, home().string(),
                      row.input, End::Held);
    EXPECT_EQ(child.read_all(), line("fail unsupported"));
    EXPECT_EQ(child.wait(), 3);
    EXPECT_TRUE(home_untouched()) << "no data folder, log or settings";
  }
}

TEST_F(WorkshopHelperProcess, TheProgramWhoseParentIsGoneStillEndsByItsCode) {
  // Its one line goes into a pipe nobody reads: the write fails, the process goes on.
  HelperChild child({KOVRA_PROGRAM, "--workshop-helper", steam().string(), "42"}, home().string(),
                    End::Closed, End::Closed);
  EXPECT_EQ(child.wait(), 3) << "not ended by SIGPIPE (141)";
}

// The same helper mode over the fake Steam library, where the run gets as far as its polls.
TEST_F(WorkshopHelperProcess, ClosingTheInputEndsTheRunningHelperWithOne) {
  dir_.write("steam/steam_api64.dll", "MZ");
  HelperChild child({KOVRA_FAKE_STEAM_HELPER, "--workshop-helper", steam().string(), "42"},
                    home().string(), End::Held, End::Held);
  EXPECT_EQ(child.read_line(), line("ready"));
  EXPECT_EQ(child.read_line(), line("item 42 17 0 0"));
  child.close_input();
  EXPECT_EQ(child.read_all(), "") << "nothing more after the input ended";
  EXPECT_EQ(child.wait(), 1);
}

TEST_F(WorkshopHelperProcess, AnInputClosedFromTheStartEndsTheHelperWithOne) {
  dir_.write("steam/steam_api64.dll", "MZ");
  HelperChild child({KOVRA_FAKE_STEAM_HELPER, "--workshop-helper", steam().string(), "42"},
                    home().string(), End::Closed, End::Held);
  EXPECT_EQ(child.read_line(), line("ready"));
  EXPECT_EQ(child.wait(), 1);
}

TEST_F(WorkshopHelperProcess, AHelperWhoseParentIsGoneEndsWithOneNotBySigpipe) {
  dir_.write("steam/steam_api64.dll", "MZ");
  HelperChild child({KOVRA_FAKE_STEAM_HELPER, "--workshop-helper", steam().string(), "42"},
                    home().string(), End::Closed, End::Closed);
  EXPECT_EQ(child.wait(), 1) << "141 is the end by SIGPIPE";
}

TEST_F(WorkshopHelperProcess, AHelperWhoseParentDiesEndsWithOne) {
  dir_.write("steam/steam_api64.dll", "MZ");
  // The test takes in the orphan, so it can see how the helper ended after its parent.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const pid_t parent = ::fork();
  if (parent == 0) {
    // The parent: starts the helper, waits for its first line, tells the helper's id and dies
    // without closing anything itself.
    HelperChild child({KOVRA_FAKE_STEAM_HELPER, "--workshop-helper", steam().string(), "42"},
                      home().string(), End::Held, End::Held);
    const bool ready = child.read_line() == line("ready");
    const pid_t helper = child.pid();
    (void)::write(report[1], &helper, sizeof helper);
    ::_exit(ready ? 0 : 1);
  }
  ::close(report[1]);
  pid_t helper = -1;
  const bool told = ::read(report[0], &helper, sizeof helper) == sizeof helper;
  ::close(report[0]);
  int status = 0;
  ::waitpid(parent, &status, 0);
  std::optional<int> code;
  if (told) {
    code = wait_for(helper);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_TRUE(told);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the helper said ready";
  EXPECT_EQ(code, 1) << "128 and more is an end by a signal";
}

}  // namespace
}  // namespace kovra::test
