#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "platform/os/os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

const OsServices& os() {
  return *system_os_services();
}

// The name a walk of `services` lists the process `pid` under.
std::string image_of(const OsServices& services, pid_t pid) {
  auto snapshot = services.processes->snapshot();
  if (!snapshot)
    return "no list";
  for (const auto& entry : *snapshot)
    if (entry.pid == static_cast<std::uint32_t>(pid))
      return entry.image;
  return "not listed";
}

TEST(LinuxOsServices, ListsThisProcessByItsImageName) {
  auto snapshot = os().processes->snapshot();
  ASSERT_TRUE(snapshot);
  const auto self = static_cast<std::uint32_t>(::getpid());
  auto it = std::find_if(snapshot->begin(), snapshot->end(),
                         [&](const ProcessEntry& e) { return e.pid == self; });
  ASSERT_NE(it, snapshot->end());
  EXPECT_EQ(it->image, "kovra_platform_tests");
  EXPECT_TRUE(os().processes->top_level_windows().empty());
}

// The names are kept from one walk to the next; a process that replaces itself right after its
// start (a shell's exec, as a game's starter script does) is still seen under its new name.
TEST(LinuxOsServices, AProcessIsListedUnderTheNameItTakesByExec) {
  const auto services = system_os_services();
  int go[2];
  int gone[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c = 0;
    if (::read(go[0], &c, 1) == 1)
      ::execl("/bin/sleep", "renamed-by-exec", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(go[0]);
  ::close(gone[1]);
  const auto image_of_child = [&] { return image_of(*services, child); };

  EXPECT_EQ(image_of_child(), "kovra_platform_tests");
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  // The end of the pipe closes on exec: the read returns then.
  char c = 0;
  EXPECT_EQ(::read(gone[0], &c, 1), 0);
  EXPECT_EQ(image_of_child(), "renamed-by-exec");

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(go[1]);
  ::close(gone[0]);
}

// The name is the file name of the first argument, read to its end however long it is (past the
// reads' buffer, and with a Windows path's backslash); a process without a command line (a zombie,
// as a kernel thread) is listed under the kernel's short name.
TEST(LinuxOsServices, AProcessIsListedByItsFirstArgumentElseByItsShortName) {
  const auto services = system_os_services();
  const std::string first = "C:\\" + std::string(5000, 'd') + "\\DayZ_x64.exe";
  int gone[2];
  ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
  const pid_t runs = ::fork();
  ASSERT_GE(runs, 0);
  if (runs == 0) {
    ::execl("/bin/sleep", first.c_str(), "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(gone[1]);
  char c = 0;
  EXPECT_EQ(::read(gone[0], &c, 1), 0);  // the end closes on exec
  ::close(gone[0]);
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0)
    ::_exit(0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);
  std::string short_name;
  {
    std::ifstream comm("/proc/thread-self/comm");
    std::getline(comm, short_name);
  }

  EXPECT_EQ(image_of(*services, runs), "DayZ_x64.exe");
  EXPECT_EQ(image_of(*services, ended), short_name);

  ::kill(runs, SIGKILL);
  ::waitpid(runs, nullptr, 0);
  ::waitpid(ended, nullptr, 0);
  EXPECT_EQ(image_of(*services, ended), "not listed");
}

TEST(LinuxOsServices, MissingFacilitiesAnswerAsMissing) {
  EXPECT_FALSE(
      os().registry->read_value(RegistryRoot::CurrentUser, "Software\\Valve\\Steam", "SteamPath"));
  EXPECT_FALSE(os().registry->key_exists(RegistryRoot::ClassesRoot, "steam\\shell\\open\\command"));
  auto library = os().steam_library->load("/tmp/steam_api64.dll");
  ASSERT_FALSE(library);
  EXPECT_TRUE(library.error().is_not_found());
}

TEST(LinuxOsServices, ToolsAreFoundOnlyByAbsolutePathInSystemFolders) {
  auto sh = os().places->system_tool("sh");
  ASSERT_TRUE(sh);
  EXPECT_TRUE(sh->is_absolute());
  EXPECT_FALSE(os().places->system_tool("../bin/sh"));
  EXPECT_FALSE(os().places->system_tool("no-such-tool-here"));
}

TEST(LinuxOsServices, HiddenRunCapturesOutputAndExitCode) {
  auto run = os().programs->run_hidden(Command{"/bin/sh", {"-c", "printf 'a\\nb'; exit 3"}, {}});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->output, "a\nb");
  EXPECT_EQ(run->exit_code, 3);
  EXPECT_FALSE(os().programs->run_hidden(Command{"/no/such/program", {}, {}}));
}

TEST(LinuxOsServices, DetachedStartUsesTheWorkingFolderAndReportsMissingPrograms) {
  test::TempDir dir;
  // The detached child answers through a named pipe, whose opening waits for it.
  const auto fifo = dir / "here";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(os().programs->spawn_detached(Command{"/bin/sh", {"-c", "pwd > here"}, dir.path()}));
  EXPECT_EQ(dir.read("here"), dir.path().string() + "\n");

  auto missing = os().programs->spawn_detached(Command{"/no/such/program", {}, {}});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
}

// An address handler's own answer is the outcome: exit code 0 opened it, any other code or a signal
// opened nothing, and the error names the handler and how it ended.
TEST(LinuxOsServices, AnAddressHandlerThatEndsWithoutSuccessOpenedNothing) {
  constexpr std::chrono::minutes kLongWait{10};  // the handlers end on their own at once
  EXPECT_TRUE(os().programs->open_with(Command{"/bin/sh", {"-c", "exit 0"}, {}}, kLongWait));
  const struct {
    std::string script;
    std::string text;
  } failures[] = {
      {"exit 3", "sh opened nothing (exit code 3)"},
      {"kill -9 $$", "sh opened nothing (ended by signal 9)"},
  };
  for (const auto& f : failures) {
    auto opened = os().programs->open_with(Command{"/bin/sh", {"-c", f.script}, {}}, kLongWait);
    ASSERT_FALSE(opened) << f.script;
    EXPECT_EQ(opened.error().text, f.text);
  }
  auto missing = os().programs->open_with(Command{"/no/such/program", {}, {}}, kLongWait);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
}

// A handler still running when the wait ends (a browser started in its place) counts as having
// opened the address; it runs on and is reaped when it ends.
TEST(LinuxOsServices, AnAddressHandlerStillRunningWhenTheWaitEndsOpenedTheAddress) {
  test::TempDir dir;
  const auto gate = dir / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  // It waits for the gate to be opened and closed, which the test does only after the answer.
  EXPECT_TRUE(os().programs->open_with(
      Command{"/bin/sh", {"-c", "cat gate > /dev/null; exit 3"}, dir.path()},
      std::chrono::milliseconds::zero()));
  std::ofstream(gate.c_str()) << "go\n";
}

// A file the launcher opened without close-on-exec (a stream, a socket of a library) must not stay
// open in the programs it starts: a detached Steam would otherwise hold it after the launcher ends.
TEST(LinuxOsServices, StartedProgramsInheritNoOtherOpenFiles) {
  test::TempDir dir;
  const int leaked = ::open((dir / "held").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(leaked, 3);
  const std::string probe =
      fmt::format("if test -e /proc/self/fd/{}; then echo open; else echo closed; fi", leaked);

  auto run = os().programs->run_hidden(Command{"/bin/sh", {"-c", probe}, {}});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->output, "closed\n") << "hidden tool run";

  auto child = os().programs->start_piped(Command{"/bin/sh", {"-c", probe}, {}}, {});
  ASSERT_TRUE(child);
  std::string piped;
  std::array<char, 64> buffer{};
  while (auto got = child->output->read(buffer)) {
    if (*got == 0)
      break;
    piped.append(buffer.data(), *got);
  }
  EXPECT_EQ(piped, "closed\n") << "piped child";
  child->input.reset();
  child->process->terminate_and_wait();

  const auto fifo = dir / "answer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(os().programs->spawn_detached(
      Command{"/bin/sh", {"-c", "(" + probe + ") > answer"}, dir.path()}));
  EXPECT_EQ(dir.read("answer"), "closed\n") << "detached start";
  ::close(leaked);
}

TEST(LinuxOsServices, HostsFileAtItsSettablePath) {
  EXPECT_EQ(os().places->hosts_file(), std::filesystem::path("/etc/hosts"));
  EXPECT_EQ(system_os_services_with_hosts_file("/tmp/hosts")->places->hosts_file(),
            std::filesystem::path("/tmp/hosts"));
}

TEST(LinuxOsServices, RandomBytesFillTheBuffer) {
  std::array<std::uint8_t, 64> a{};
  std::array<std::uint8_t, 64> b{};
  ASSERT_TRUE(os().places->fill_random(a));
  ASSERT_TRUE(os().places->fill_random(b));
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kovra::platform
