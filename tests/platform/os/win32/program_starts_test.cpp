// Program starts on Windows, through the system's own calls with a stand-in program: the command
// line it is given, the console it gets, and the failure of a start.

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/records/text_ops.h"
#include "platform/base/error_win32.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/command_line.h"
#include "platform/os/os_services.h"
#include "platform/os/win32/facilities.h"
#include "platform/os/win32/own_variables.h"
#include "platform/storage/files.h"
#include "tests/support/admin_tool.h"
#include "tests/support/code_points.h"
#include "tests/support/programs.h"
#include "tests/support/scoped_env_win32.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using core::ascii_lower;

const Programs& programs() {
  return *system_os_services()->programs;
}

// The stand-in as a windowed program, which is ready for input only once it reads its messages (it
// never does).
void install_windowed_tool(const fs::path& program, const fs::path& folder,
                           std::string_view orders) {
  test::install_admin_tool(program, folder, orders);
  fs::copy_file(KOVRA_ADMIN_TOOL_WINDOWED, program, fs::copy_options::overwrite_existing);
}

// What a started stand-in wrote into its working folder, without the final line feed.
std::string written(const test::TempDir& dir, std::string_view name) {
  std::string text = dir.read(name);
  if (text.ends_with('\n'))
    text.pop_back();
  return text;
}

// The command line reaches the program exactly as the one quoting makes it, and the C runtime's
// splitting gives every argument back: empty ones, blanks, quotes, backslashes before a quote or at
// the end, and text outside ASCII, from a program whose own path holds blanks and such text.
TEST(Win32ProgramStarts, EveryArgumentArrivesAsItWasGiven) {
  const test::TempDir dir;
  const fs::path program =
      dir.path() / text_path(test::chars(U"Steam Lib \u0418\u0433\u0440\u044b")) / "stand in.exe";
  test::install_admin_tool(program, dir.path(), "record seen.txt\n");
  const std::vector<std::string> args = {
      "",
      "plain",
      "two words",
      "say \"hi\"",
      "C:\\Program Files\\",
      "a\\\\\"b",
      "\\\\",
      "\"",
      "-mod=D:\\" + test::chars(U"\u0418\u0433\u0440\u044b Steam") + "\\@A;D:\\@B",
      test::chars(U"caf\u00e9 \u4e2d \u2713"),
      "-connect=127.0.0.1",
  };
  const Command command{program, args, dir.path()};
  const auto ended = programs().run_hidden(command);
  ASSERT_TRUE(ended) << ended.error().describe();
  ASSERT_EQ(ended->exit_code, 0);

  const std::string line = written(dir, "seen.txt");
  EXPECT_EQ(line, windows_command_line(command));
  int count = 0;
  wchar_t** argv = ::CommandLineToArgvW(to_utf16(line).c_str(), &count);
  ASSERT_NE(argv, nullptr);
  std::vector<std::string> got;
  for (int i = 1; i < count; ++i)
    got.push_back(to_utf8(argv[i]));
  EXPECT_EQ(to_utf8(argv[0]), to_utf8(program.native()));
  ::LocalFree(argv);
  EXPECT_EQ(got, args) << line;
}

// Starts the tool on pipes and lets it run to its end, which the end of its output tells.
::testing::AssertionResult run_piped(const Command& command,
                                     std::span<const EnvironmentEntry> extra) {
  auto child = programs().start_piped(command, extra);
  if (!child)
    return ::testing::AssertionFailure() << child.error().describe();
  char buffer[64];
  while (true) {
    const auto got = child->output->read(buffer);
    if (!got || *got == 0)
      break;
  }
  child->process->terminate_and_wait();
  return ::testing::AssertionSuccess();
}

struct ConsoleSeen {
  bool visible_window = true;
  std::vector<std::uint32_t> processes;
};

ConsoleSeen console_seen(const test::TempDir& dir) {
  ConsoleSeen seen;
  const std::string text = written(dir, "console.txt");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    if (line.starts_with("window "))
      seen.visible_window = line == "window 1";
    if (line.starts_with("process "))
      seen.processes.push_back(static_cast<std::uint32_t>(std::stoul(std::string(line.substr(8)))));
    start = end + 1;
  }
  return seen;
}

// The windowless launcher's tools and children are console programs: each gets a console of its
// own without a window, rather than a console window that flashes up (or no console at all, where
// a console program may not run). Wine gives a start without that flag no console here.
TEST(Win32ProgramStarts, HiddenAndPipedStartsGetAConsoleWithoutAWindow) {
  const auto self = static_cast<std::uint32_t>(::GetCurrentProcessId());
  {
    const test::TempDir dir;
    test::install_admin_tool(dir / "tool.exe", dir.path(), "console console.txt\n");
    const auto ended = programs().run_hidden({dir / "tool.exe", {}, dir.path()});
    ASSERT_TRUE(ended) << ended.error().describe();
    ASSERT_EQ(ended->exit_code, 0);
    const ConsoleSeen seen = console_seen(dir);
    EXPECT_FALSE(seen.visible_window);
    EXPECT_FALSE(seen.processes.empty());
    EXPECT_EQ(std::ranges::find(seen.processes, self), seen.processes.end());
  }
  {
    const test::TempDir dir;
    test::install_admin_tool(dir / "tool.exe", dir.path(), "console console.txt\n");
    ASSERT_TRUE(run_piped({dir / "tool.exe", {}, dir.path()}, {}));
    const ConsoleSeen seen = console_seen(dir);
    EXPECT_FALSE(seen.visible_window);
    EXPECT_FALSE(seen.processes.empty());
    EXPECT_EQ(std::ranges::find(seen.processes, self), seen.processes.end());
  }
}

// A tool that cannot be started says why, in the system's words.
TEST(Win32ProgramStarts, AToolThatCannotStartGivesTheSystemsError) {
  const test::TempDir dir;
  struct Case {
    fs::path program;
    DWORD code;
  };
  const Case cases[] = {
      {dir / "missing.exe", ERROR_FILE_NOT_FOUND},
      {dir / "missing" / "tool.exe", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    const auto ended = programs().run_hidden({c.program, {}, std::nullopt});
    ASSERT_FALSE(ended) << path_text(c.program);
    EXPECT_EQ(ended.error(), win32_error(c.code)) << ended.error().describe();
  }
}

// A handler started as a program answers by its exit code: 0 opened the address, another code
// opened nothing; one still running when the wait ends counts as having opened it. (rundll32's
// handler is not started: the shell's open call stands in for it, checked on its recorded
// answers, since under Wine it would hand the address to this machine's browser.)
TEST(Win32ProgramStarts, AnAddressHandlerAnswersByItsExitCode) {
  constexpr std::chrono::minutes kLongWait{10};  // these handlers end on their own at once
  {
    const test::TempDir dir;
    test::install_admin_tool(dir / "opener.exe", dir.path(), "exit 0\n");
    const auto opened = programs().open_with({dir / "opener.exe", {}, dir.path()}, kLongWait);
    EXPECT_TRUE(opened) << opened.error().describe();
  }
  {
    const test::TempDir dir;
    test::install_admin_tool(dir / "opener.exe", dir.path(), "exit 3\n");
    const auto opened = programs().open_with({dir / "opener.exe", {}, dir.path()}, kLongWait);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text, "opener.exe opened nothing (exit code 3)");
  }
  {
    const test::TempDir dir;
    const std::wstring name = L"kovra-opener-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE gate = ::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(gate, nullptr);
    test::install_admin_tool(dir / "opener.exe", dir.path(),
                             "wait-event " + to_utf8(name) + "\nexit 3\n");
    EXPECT_TRUE(programs().open_with({dir / "opener.exe", {}, dir.path()},
                                     std::chrono::milliseconds::zero()));
    ::SetEvent(gate);  // it ends now, on its own
    ::CloseHandle(gate);
  }
}

// The environment a started stand-in wrote, as name=value lines.
std::vector<std::string> environment_seen(const test::TempDir& dir) {
  std::vector<std::string> lines;
  const std::string text = dir.read("environment.txt");
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool seen(const std::vector<std::string>& environment, std::string_view entry) {
  return std::ranges::find(environment, entry) != environment.end();
}

// The variable's value in this process's environment, none when it is not there.
std::optional<std::wstring> value_here(const std::string& name) {
  const std::wstring wide = to_utf16(name);
  const DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0)
    return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(wide.c_str(), value.data(), size));
  return value;
}

// Whether the environment a started stand-in wrote has the variable, in any letters.
bool has_variable(const std::vector<std::string>& environment, const std::string& name) {
  return std::ranges::any_of(environment, [&](const std::string& entry) {
    return ascii_lower(entry).starts_with(ascii_lower(name) + "=");
  });
}

// A variable the launcher sets for itself alone (the web view's first colour) goes to no program
// it starts, by any of its ways of starting one; a value the user had set goes on, as does the rest
// of the environment and a piped child's own entries.
TEST(Win32ProgramStarts, TheLaunchersOwnVariablesStayItsOwn) {
  const std::string own = "KOVRA_TEST_OWN_" + std::to_string(::GetCurrentProcessId());
  const std::string users = "KOVRA_TEST_USERS_" + std::to_string(::GetCurrentProcessId());
  const test::ScopedWideEnv plain(L"KOVRA_TEST_PLAIN", L"as ever");
  const test::ScopedWideEnv user_set(to_utf16(users), L"the user's");
  const OwnVariableHold held = hold_own_variable(own, "FF050506");
  ASSERT_TRUE(held.holds());
  EXPECT_FALSE(hold_own_variable(users, "FF050506").holds());
  // Asked in other letters, as Windows' names are.
  const OwnVariableHold again = hold_own_variable(ascii_lower(own), "FF010203");
  ASSERT_TRUE(again.holds());
  EXPECT_TRUE(is_own_variable(to_utf16(ascii_lower(own))));
  EXPECT_FALSE(is_own_variable(to_utf16(users)));
  EXPECT_EQ(value_here(own), L"FF010203") << "the launcher itself has it";
  EXPECT_EQ(value_here(users), L"the user's");

  const auto check = [&](const std::vector<std::string>& environment) {
    EXPECT_FALSE(has_variable(environment, own)) << own;
    EXPECT_TRUE(seen(environment, users + "=the user's"));
    EXPECT_TRUE(seen(environment, "KOVRA_TEST_PLAIN=as ever"));
  };
  {
    SCOPED_TRACE("a tool run hidden");
    const test::TempDir dir;
    test::install_admin_tool(dir / "tool.exe", dir.path(), "environment environment.txt\n");
    const auto ended = programs().run_hidden({dir / "tool.exe", {}, dir.path()});
    ASSERT_TRUE(ended) << ended.error().describe();
    ASSERT_EQ(ended->exit_code, 0);
    check(environment_seen(dir));
  }
  {
    SCOPED_TRACE("a detached start: Steam, the game, the next version");
    const test::TempDir dir;
    test::install_admin_tool(dir / "steam.exe", dir.path(),
                             "environment environment.txt\ntouch written\n");
    ASSERT_TRUE(programs().spawn_detached({dir / "steam.exe", {}, dir.path()}));
    ASSERT_TRUE(
        test::wait_until([&] { return fs::exists(dir / "written"); }, std::chrono::minutes(2)));
    check(environment_seen(dir));
  }
  {
    SCOPED_TRACE("a piped child: the download helper");
    const test::TempDir dir;
    test::install_admin_tool(dir / "kovra.exe", dir.path(), "environment environment.txt\n");
    const EnvironmentEntry extra[] = {{"KOVRA_TEST_EXTRA", "for the child"}};
    ASSERT_TRUE(run_piped({dir / "kovra.exe", {}, dir.path()}, extra));
    const auto environment = environment_seen(dir);
    check(environment);
    EXPECT_TRUE(seen(environment, "KOVRA_TEST_EXTRA=for the child"));
  }
}

// A scheme of the test's own in the registry, whose handler is `handler` with the address as its
// argument; with `dde`, the shell hands the address over DDE to the handler it starts, once that is
// ready for input. Removed again at the end.
class HandlerScheme {
 public:
  HandlerScheme(const fs::path& handler, bool dde)
      : name_(L"kovra-test-" + std::to_wstring(::GetCurrentProcessId()) + (dde ? L"-dde" : L"")) {
    const std::wstring command = L"\"" + handler.native() + L"\" \"%1\"";
    set(L"", L"", L"URL:" + name_);
    set(L"", L"URL Protocol", L"");
    set(L"\\shell\\open\\command", L"", command);
    if (dde)
      set(L"\\shell\\open\\ddeexec", L"", L"[open(\"%1\")]");
  }
  HandlerScheme(const HandlerScheme&) = delete;
  HandlerScheme& operator=(const HandlerScheme&) = delete;
  ~HandlerScheme() { ::RegDeleteTreeW(HKEY_CLASSES_ROOT, name_.c_str()); }

  [[nodiscard]] std::string address() const { return to_utf8(name_) + "://sign-in/start"; }

 private:
  void set(const std::wstring& below, const wchar_t* value, const std::wstring& data) {
    const std::wstring key = name_ + below;
    EXPECT_EQ(::RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), value, REG_SZ, data.c_str(),
                                static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS)
        << to_utf8(key);
  }

  std::wstring name_;
};

// rundll32's handler is never started: the shell's own open call answers for it, on a thread of
// its own, and the wait bounds it as it bounds a handler started as a program. A shell that
// handed the address on opened it, whatever the handler did then; one whose handler never took the
// address opened nothing; one still busy with a handler that is not yet ready when the wait ends
// counts as having opened it (under Wine the shell waits up to 30 s for such a handler).
TEST(Win32ProgramStarts, AnAddressThroughTheShellIsAnsweredWithinTheWait) {
  constexpr std::chrono::minutes kLongWait{10};  // these handlers end on their own at once
  const auto through_shell = [](const std::string& address, std::chrono::milliseconds wait) {
    const auto handler = system_os_services()->places->open_with_handler(address);
    EXPECT_TRUE(handler);
    return programs().open_with(*handler, wait);
  };
  {
    const test::TempDir dir;
    test::install_admin_tool(dir / "opener.exe", dir.path(), "exit 3\n");
    const HandlerScheme scheme(dir / "opener.exe", false);
    const auto opened = through_shell(scheme.address(), kLongWait);
    EXPECT_TRUE(opened) << opened.error().describe();
  }
  {
    const test::TempDir dir;
    install_windowed_tool(dir / "opener.exe", dir.path(), "exit 3\n");
    const HandlerScheme scheme(dir / "opener.exe", true);
    const auto opened = through_shell(scheme.address(), kLongWait);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text,
              fmt::format("the address was not opened (system error {})", ERROR_DDE_FAIL));
  }
  {
    const test::TempDir dir;
    const std::wstring name = L"kovra-shell-opener-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE gate = ::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(gate, nullptr);
    install_windowed_tool(dir / "opener.exe", dir.path(),
                          "wait-event " + to_utf8(name) + "\nexit 3\n");
    const HandlerScheme scheme(dir / "opener.exe", true);
    const auto opened = through_shell(scheme.address(), std::chrono::milliseconds::zero());
    EXPECT_TRUE(opened) << opened.error().describe();
    ::SetEvent(gate);  // it ends now, on its own, and the shell's call with it
    ::CloseHandle(gate);
  }
}

// A program started through the shell (the sign-in's browser, an elevated tool) gets this
// process's environment as it is at the call, as the shell takes no other: the launcher's own
// variables are out of it for the call, and back after for the view that holds them.
TEST(Win32ProgramStarts, StartsThroughTheShellGoWithoutTheLaunchersOwnVariables) {
  const std::string own = "KOVRA_TEST_SHELL_OWN_" + std::to_string(::GetCurrentProcessId());
  const test::ScopedWideEnv plain(L"KOVRA_TEST_PLAIN", L"as ever");
  const OwnVariableHold held = hold_own_variable(own, "FF050506");
  ASSERT_TRUE(held.holds());
  const auto check = [&](const std::vector<std::string>& environment) {
    EXPECT_FALSE(has_variable(environment, own)) << own;
    EXPECT_TRUE(seen(environment, "KOVRA_TEST_PLAIN=as ever"));
    EXPECT_EQ(value_here(own), L"FF050506") << "back in the launcher's own environment";
  };
  {
    SCOPED_TRACE("an address through the shell");
    const test::TempDir dir;
    const std::string written = to_utf8((dir / "written").native());
    test::install_admin_tool(
        dir / "opener.exe", dir.path(),
        "environment " + to_utf8((dir / "environment.txt").native()) + "\ntouch " + written + "\n");
    const HandlerScheme scheme(dir / "opener.exe", false);
    const auto handler = system_os_services()->places->open_with_handler(scheme.address());
    ASSERT_TRUE(handler);
    const auto opened = programs().open_with(*handler, std::chrono::minutes(10));
    ASSERT_TRUE(opened) << opened.error().describe();
    ASSERT_TRUE(
        test::wait_until([&] { return fs::exists(dir / "written"); }, std::chrono::minutes(2)));
    check(environment_seen(dir));
  }
  if (!test::elevation_needs_no_prompt())
    GTEST_SKIP() << "the elevation prompt would wait for a person: run the tests as administrator";
  {
    SCOPED_TRACE("an elevated tool");
    const test::TempDir dir;
    test::install_admin_tool(dir / "tool.exe", dir.path(), "environment environment.txt\n");
    EXPECT_EQ(win32_elevation()->run(dir / "tool.exe", "", dir.path(), 60000),
              ElevatedRun{ElevatedRun::Exited{0}});
    check(environment_seen(dir));
  }
}

// A view made while a start through the shell runs goes without the variable, which comes in once
// the start has returned (the view may still be reading it) and goes when the view lets go.
TEST(Win32ProgramStarts, AVariableHeldDuringAStartThroughTheShellComesInAfterIt) {
  const std::string own = "KOVRA_TEST_LATE_OWN_" + std::to_string(::GetCurrentProcessId());
  OwnVariableHold held;
  without_own_variables([&] {
    held = hold_own_variable(own, "FF050506");
    EXPECT_TRUE(held.holds());
    EXPECT_EQ(value_here(own), std::nullopt);
    without_own_variables([&] { EXPECT_EQ(value_here(own), std::nullopt); });
    EXPECT_EQ(value_here(own), std::nullopt) << "until the last start has returned";
  });
  EXPECT_EQ(value_here(own), L"FF050506");
  held.release();
  EXPECT_EQ(value_here(own), std::nullopt);
  without_own_variables([] {});
  EXPECT_EQ(value_here(own), std::nullopt) << "nothing holds it";
}

}  // namespace
}  // namespace kovra::platform
