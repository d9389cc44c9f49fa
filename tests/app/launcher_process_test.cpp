// The program kovra as a user starts it: on its own X server and session bus, with its own data
// folders.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/launcher_process.h"
#include "tests/support/launcher_window.h"
#include "tests/support/piped_program.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

TEST_F(LauncherProcess, WithoutADisplayItSaysWhichAndEndsWith101) {
  struct Case {
    std::optional<std::string> display;
    std::string said;
  };
  // No X server listens on display 64999 here; the last value is no display name at all.
  for (const Case& c : {
           Case{std::nullopt, "no display to open: DISPLAY is not set"},
           Case{"", "no display to open: DISPLAY is not set"},
           Case{":64999", R"(cannot open the display ":64999" that DISPLAY names)"},
           Case{":47\x1b[2J", R"(cannot open the display ":47\u{1b}[2J" that DISPLAY names)"},
       }) {
    auto e = env(":0", std::nullopt);
    e["DISPLAY"] = c.display;
    const auto f = run_program({KOVRA_PROGRAM}, e, kLimit);
    EXPECT_EQ(f.code, 101) << f.output;
    EXPECT_NE(f.output.find("KOVRA: the window could not start: " + c.said + "\n"),
              std::string::npos)
        << f.output;
  }
}

TEST_F(LauncherProcess, TheHelperSwitchWithASteamFolderRunsTheHelperAlone) {
  // No display and no bus: the helper never needs them, and it touches no data folder.
  auto e = env(":0", std::nullopt);
  e["DISPLAY"] = std::nullopt;
  const auto f =
      run_program({KOVRA_PROGRAM, "--workshop-helper", (dirs_ / "steam").string(), "1"}, e, kLimit);
  EXPECT_EQ(f.code, 3) << f.output;  // Steam's client library is not here
  EXPECT_EQ(f.output.find("KOVRA: the window could not start"), std::string::npos) << f.output;
  EXPECT_FALSE(std::filesystem::exists(dirs_ / "data" / "com.halbrek.kovralauncher"));
}

TEST_F(LauncherProcess, AnyOtherArgumentsStartTheLauncher) {
  auto e = env(":0", std::nullopt);
  e["DISPLAY"] = std::nullopt;
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"--workshop-helper"},
           std::vector<std::string>{"--Workshop-Helper", "/steam"},
           std::vector<std::string>{"other", "--workshop-helper", "/steam"},
           std::vector<std::string>{"--workshop-helper=/steam", "1"},
       }) {
    std::vector<std::string> argv{KOVRA_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto f = run_program(argv, e, kLimit);
    // The launcher's own failure without a display shows which way the start went.
    EXPECT_EQ(f.code, 101) << args.front();
    EXPECT_NE(f.output.find("KOVRA: the window could not start"), std::string::npos) << f.output;
  }
}

struct ScreenCase {
  int screen_width, screen_height;
  Geometry window;
};

class LauncherScreen : public LauncherProcess, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(LauncherScreen, OpensCentredWithinTheWorkAreaOnTheBackgroundColour) {
  const auto& c = GetParam();
  XServer x(c.screen_width, c.screen_height);
  SessionBus bus;
  auto launcher = start(env(x.display(), bus.address()), "launcher");

  std::optional<Geometry> g;
  ASSERT_TRUE(wait_until([&] { return (g = window_geometry(x.display())).has_value(); }, kLimit))
      << launcher->output();
  // The first picture of the window, whatever the page has drawn by then: never white.
  const auto first = screenshot(x.display(), "first");
  EXPECT_EQ(pixel(first, g->x + 1, g->y + 1), "#050506");
  EXPECT_EQ(pixel(first, g->x + g->width - 2, g->y + g->height - 2), "#050506");

  EXPECT_EQ(g->width, c.window.width);
  EXPECT_EQ(g->height, c.window.height);
  EXPECT_EQ(g->x, c.window.x);
  EXPECT_EQ(g->y, c.window.y);

  // Once the page shows its heading (light text near the top left), the corners stay dark: the
  // map shows there under its shades, graded a shade darker than the background.
  std::filesystem::path painted;
  ASSERT_TRUE(wait_until(
      [&] {
        painted = screenshot(x.display(), "painted");
        return brightest(painted, {g->x + 10, g->y + 10, 300, 120}) > 0.5;
      },
      kLimit))
      << launcher->output();
  EXPECT_LT(brightest(painted, {g->x, g->y, 4, 4}), 0.06);
  EXPECT_LT(brightest(painted, {g->x + g->width - 4, g->y + g->height - 4, 4, 4}), 0.06);
  // Kept for a look at the real window when KOVRA_WINDOW_SHOTS names a folder.
  if (const char* keep = std::getenv("KOVRA_WINDOW_SHOTS"); keep != nullptr && *keep != '\0') {
    std::error_code ignored;
    std::filesystem::copy_file(
        painted,
        std::filesystem::path(keep) / ("window-" + std::to_string(c.screen_width) + "x" +
                                       std::to_string(c.screen_height) + ".png"),
        std::filesystem::copy_options::overwrite_existing, ignored);
  }
  // The page's storage lives in the data folder.
  EXPECT_TRUE(
      std::filesystem::is_directory(dirs_ / "data" / "com.halbrek.kovralauncher" / "webview"));
}

INSTANTIATE_TEST_SUITE_P(Screens, LauncherScreen,
                         ::testing::Values(ScreenCase{1920, 1080, {160, 90, 1600, 900}},
                                           ScreenCase{1280, 720, {0, 0, 1280, 720}}),
                         [](const auto& screen) {
                           return std::to_string(screen.param.screen_width) + "x" +
                                  std::to_string(screen.param.screen_height);
                         });

// Asks the launcher window to close, as a window manager's close button does.
bool close_launcher_window(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display)
    return false;
  bool sent = false;
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
  for (const Window window : launcher_main_windows(display)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(close);
    event.xclient.data.l[1] = CurrentTime;
    sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  }
  XCloseDisplay(display);
  return sent;
}

TEST_F(LauncherProcess, ClosingTheWindowEndsTheLauncherDespiteTheTray) {
  XServer x(1920, 1080);
  SessionBus bus;
  auto launcher = start(env(x.display(), bus.address()), "launcher");
  ASSERT_TRUE(wait_until([&] { return launcher_windows(x.display()) == 1; }, kLimit))
      << launcher->output();
  ASSERT_TRUE(close_launcher_window(x.display()));
  EXPECT_EQ(launcher->wait(kLimit), 0) << launcher->output();
}

// The names of a process's threads.
std::vector<std::string> thread_names(pid_t pid) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    if (std::getline(in, name))
      names.push_back(name);
  }
  return names;
}

// The web view's web process below the launcher, if one runs.
std::optional<pid_t> web_process_of(pid_t launcher) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat) || stat.find("(WebKitWebProces)") == std::string::npos)
      continue;
    std::istringstream rest(stat.substr(stat.rfind(')') + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == launcher)
      return static_cast<pid_t>(std::stol(entry.path().filename().string()));
  }
  return std::nullopt;
}

bool web_process_below(pid_t launcher) {
  return web_process_of(launcher).has_value();
}

// The web view's watch on the system's memory reads the kernel's memory figures every few seconds
// while the launcher runs, shown or hidden: the launcher runs without it.
TEST_F(LauncherProcess, RunsNoWatchOnTheSystemsMemory) {
  XServer x(1920, 1080);
  SessionBus bus;
  auto launcher = start(env(x.display(), bus.address()), "launcher");
  ASSERT_TRUE(wait_until(
      [&] { return launcher_windows(x.display()) == 1 && web_process_below(launcher->pid()); },
      kLimit))
      << launcher->output();
  const auto names = thread_names(launcher->pid());
  EXPECT_FALSE(names.empty());
  EXPECT_EQ(std::ranges::count(names, "PressureMonitor"), 0);
}

// Asked for them, the launcher stamps the steps of its start and, once its home view has painted,
// the page's own, and then the moment its home is at rest after the entry; one line each, and the
// start's steps in the order they depend on each other.
TEST_F(LauncherProcess, StampsItsStartAndThePagesStepsWhenAskedTo) {
  XServer x(1920, 1080);
  SessionBus bus;
  auto e = env(x.display(), bus.address());
  const auto file = dirs_ / "marks";
  e["KOVRA_START_MARKS"] = file.string();
  auto launcher = start(e, "launcher");

  std::map<std::string, std::vector<std::int64_t>> marks;
  const auto read = [&] {
    marks.clear();
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      const auto space = line.find(' ');
      if (space != std::string::npos)
        marks[line.substr(space + 1)].push_back(std::stoll(line.substr(0, space)));
    }
    return marks.contains("page:play");
  };
  // A cold web view on a loaded machine takes its time to paint the whole page.
  ASSERT_TRUE(wait_until(read, 2 * kLimit)) << launcher->output();

  for (const char* name : {"program-start", "window-loop", "load-committed", "page-first-message",
                           "page:navigation-start", "page:script", "page:mounted",
                           "page:first-frame", "page:home", "page:play"})
    EXPECT_EQ(marks[name].size(), 1U) << name;
  const auto at = [&](const char* name) { return marks[name].empty() ? 0 : marks[name].front(); };
  EXPECT_LT(at("program-start"), at("window-loop"));
  EXPECT_LT(at("window-loop"), at("page:navigation-start"));
  EXPECT_LT(at("page:navigation-start"), at("page:script"));
  EXPECT_LE(at("page:script"), at("page:mounted"));
  EXPECT_LT(at("page:script"), at("page-first-message"));
  EXPECT_LT(at("page:mounted"), at("page:home"));
  EXPECT_LT(at("page:home"), at("page:play"));
  // The launcher's children (its web processes, the download helper) do not stamp their own.
  const auto web = web_process_of(launcher->pid());
  ASSERT_TRUE(web.has_value());
  std::ifstream environ("/proc/" + std::to_string(*web) + "/environ");
  const std::string variables((std::istreambuf_iterator<char>(environ)),
                              std::istreambuf_iterator<char>());
  EXPECT_EQ(variables.find("KOVRA_START_MARKS="), std::string::npos);
}

TEST_F(LauncherProcess, WithoutASessionBusTheLockRefusesASecondLauncher) {
  XServer x(1920, 1080);
  const auto e = env(x.display(), "unix:path=" + (dirs_ / "no-bus").string());
  auto first = start(e, "first");
  ASSERT_TRUE(wait_until([&] { return launcher_windows(x.display()) == 1; }, kLimit))
      << first->output();

  auto second = start(e, "second");
  EXPECT_EQ(second->wait(kLimit), 0) << second->output();
  EXPECT_NE(second->output().find("already running"), std::string::npos) << second->output();
  EXPECT_EQ(launcher_windows(x.display()), 1);
  EXPECT_FALSE(first->wait(0ms).has_value()) << "the first launcher ended";
}

// A raw connection to an X display's socket, its setup not sent yet; -1 when none.
int connect_display(const std::string& display) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0)
      ::close(fd);
    return -1;
  }
  return fd;
}

// Reads exactly `size` bytes within the limit; false at the connection's end or the limit.
bool read_exactly(int fd, char* out, std::size_t size) {
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      return false;
    const ssize_t got = ::recv(fd, out, size, 0);
    if (got <= 0)
      return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool send_all(int fd, std::string_view bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Sends the connection setup (little-endian, protocol 11.0, no authorisation) and reads the
// server's answer; whether the server accepted it.
bool set_up_connection(int fd) {
  if (!send_all(fd, std::string_view("l\0\x0B\0\0\0\0\0\0\0\0\0", 12)))
    return false;
  char head[8];
  if (!read_exactly(fd, head, sizeof head) || head[0] != 1)
    return false;
  const auto words = static_cast<std::size_t>(static_cast<unsigned char>(head[6]) |
                                              (static_cast<unsigned char>(head[7]) << 8));
  std::string rest(words * 4, '\0');
  return read_exactly(fd, rest.data(), rest.size());
}

// One round: a connection is made but its setup not sent yet while the display's only running
// client makes two round trips (GetInputFocus) and leaves; then the waiting connection sends its
// setup. Whether the server still took it.
bool waiting_connection_outlives_the_last_client(const std::string& display) {
  const int last = connect_display(display);
  if (last < 0 || !set_up_connection(last))
    return false;
  const int starting = connect_display(display);
  bool taken = starting >= 0;
  for (int round = 0; taken && round < 2; ++round) {
    char reply[32];
    taken = send_all(last, std::string_view("\x2B\0\x01\0", 4)) &&
            read_exactly(last, reply, sizeof reply);
  }
  // The last running client leaves; once the server has closed its end, it has handled that.
  ::shutdown(last, SHUT_WR);
  char rest = 0;
  (void)read_exactly(last, &rest, 1);
  ::close(last);
  taken = taken && set_up_connection(starting);
  if (starting >= 0)
    ::close(starting);
  return taken;
}

// A connection that is still setting up survives the last running client's leaving. A server that
// resets then closes it: a launcher that connects while a test's short look at the display
// (xwininfo) ends could not open its display. When the server takes a waiting connection is its
// own affair, so the round is made many times.
TEST(XServerTest, AConnectionStillSettingUpOutlivesTheLastClientsLeaving) {
  const XServer x(640, 480);
  int closed = 0;
  for (int round = 0; round < 20; ++round)
    closed += waiting_connection_outlives_the_last_client(x.display()) ? 0 : 1;
  EXPECT_EQ(closed, 0) << "rounds whose waiting connection the server closed";
}

}  // namespace
}  // namespace kovra::test
