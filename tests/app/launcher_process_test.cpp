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

#include "tests/support/launcher_window.h"
#include "tests/support/piped_program.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 60s;  // generous: a cold web view start under a loaded machine

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class LauncherProcess : public ::testing::Test {
 protected:
  EnvChanges env(const std::string& display, std::optional<std::string> bus) const {
    ::mkdir((dirs_ / "run").c_str(), 0700);
    return {
        {"DISPLAY", display},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"GDK_BACKEND", "x11"},
        {"DBUS_SESSION_BUS_ADDRESS", std::move(bus)},
        {"NO_AT_BRIDGE", "1"},
        {"XDG_DATA_HOME", (dirs_ / "data").string()},
        {"XDG_CACHE_HOME", (dirs_ / "cache").string()},
        {"XDG_CONFIG_HOME", (dirs_ / "config").string()},
        {"XDG_RUNTIME_DIR", (dirs_ / "run").string()},
    };
  }

  std::unique_ptr<Program> start(const EnvChanges& e, const std::string& name) const {
    return std::make_unique<Program>(std::vector<std::string>{KOVRA_PROGRAM}, e,
                                     dirs_ / (name + ".log"));
  }

  static std::string x_query(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), {"xwininfo", "-display", display});
    return run_program(args, {}, kLimit).output;
  }

  static bool viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  }

  // Shown windows named KOVRA anywhere in the window tree below `window`.
  static int shown_named_kovra(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
      return 0;
    int n = 0;
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name && std::string_view(name) == "KOVRA" &&
          viewable(display, children[i]))
        ++n;
      if (name)
        XFree(name);
      n += shown_named_kovra(display, children[i]);
    }
    if (children)
      XFree(children);
    return n;
  }

  // Launcher windows on the display (tests/support/launcher_window.h).
  static int launcher_windows(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
      return 0;
    const auto n = launcher_main_windows(display).size();
    XCloseDisplay(display);
    return static_cast<int>(n);
  }

  // Shown windows named KOVRA on the display: the launcher's own, and the icon of an older system
  // tray where one holds it.
  static int windows_named_kovra(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
      return 0;
    int n = 0;
    {
      const XErrorsLetPass errors(display);
      n = shown_named_kovra(display, DefaultRootWindow(display));
    }
    XCloseDisplay(display);
    return n;
  }

  // The tray's "Quit", as a call on the bus.
  static ProgramEnd quit_through_the_bus(const EnvChanges& e) {
    return run_program(
        {"gdbus", "call", "--session", "--dest", "com.halbrek.kovralauncher", "--object-path",
         "/com/halbrek/kovralauncher", "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}"},
        e, kLimit);
  }

  static std::optional<Window> launcher_window(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
      return std::nullopt;
    const auto windows = launcher_main_windows(display);
    XCloseDisplay(display);
    if (windows.empty())
      return std::nullopt;
    return windows.front();
  }

  static std::optional<Geometry> window_geometry(const std::string& display) {
    // By its id: the icon's window for the older system trays has the launcher's name too.
    const auto window = launcher_window(display);
    if (!window)
      return std::nullopt;
    const std::string info = x_query(display, {"-id", std::to_string(*window)});
    const auto number = [&](const char* label) -> std::optional<int> {
      std::smatch m;
      if (!std::regex_search(info, m, std::regex(std::string(label) + R"(:\s+(-?\d+))")))
        return std::nullopt;
      return std::stoi(m[1]);
    };
    auto x = number("Absolute upper-left X"), y = number("Absolute upper-left Y");
    auto w = number("Width"), h = number("Height");
    if (!x || !y || !w || !h || info.find("IsViewable") == std::string::npos)
      return std::nullopt;
    return Geometry{*x, *y, *w, *h};
  }

  std::filesystem::path screenshot(const std::string& display, const std::string& name) const {
    const auto file = dirs_ / (name + ".png");
    (void)run_program({"import", "-display", display, "-window", "root", file.string()}, {},
                      kLimit);
    return file;
  }

  // "#rrggbb" of one pixel of a picture.
  static std::string pixel(const std::filesystem::path& png, int x, int y) {
    const auto out =
        run_program({"convert", png.string(), "-crop",
                     "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"},
                    {}, kLimit)
            .output;
    std::smatch m;
    return std::regex_search(out, m, std::regex("#[0-9A-Fa-f]{6}")) ? m[0].str() : out;
  }

  // The brightest grey value (0 to 1) of a part of a picture.
  static double brightest(const std::filesystem::path& png, const Geometry& part) {
    const auto out = run_program({"convert", png.string(), "-crop",
                                  std::to_string(part.width) + "x" + std::to_string(part.height) +
                                      "+" + std::to_string(part.x) + "+" + std::to_string(part.y),
                                  "-colorspace", "gray", "-format", "%[fx:maxima]", "info:"},
                                 {}, kLimit)
                         .output;
    try {
      return std::stod(out);
    } catch (...) {
      return -1;
    }
  }

  TempDir dirs_;
};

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

TEST_F(LauncherProcess, ASecondStartHandsOverAndQuitEndsWithZero) {
  XServer x(1920, 1080);
  SessionBus bus;
  const auto e = env(x.display(), bus.address());
  auto first = start(e, "first");
  ASSERT_TRUE(wait_until([&] { return launcher_windows(x.display()) == 1; }, kLimit))
      << first->output();

  // Its arguments are dropped: the second start only hands over.
  auto second = std::make_unique<Program>(
      std::vector<std::string>{KOVRA_PROGRAM, "--unknown-option", "--workshop-helper"}, e,
      dirs_ / "second.log");
  EXPECT_EQ(second->wait(kLimit), 0) << second->output();
  EXPECT_EQ(launcher_windows(x.display()), 1);
  EXPECT_FALSE(first->wait(0ms).has_value()) << "the first launcher ended";
  // Neither a tray host is on this bus nor a system tray on the display: no icon window shows.
  EXPECT_EQ(windows_named_kovra(x.display()), 1);

  const auto quit = quit_through_the_bus(e);
  EXPECT_EQ(quit.code, 0) << quit.output;
  EXPECT_EQ(first->wait(kLimit), 0) << first->output();
}

// A tray host on the bus sees the tray register. Once the host goes, the launcher's own icon for
// the older system trays takes the tray's place, which no such tray shows here (the indicator
// library's own, which looks its picture up through the icon theme, read past an array's end at
// its first update), and a second start still hands over.
TEST_F(LauncherProcess, ATrayHostSeesTheTrayAndWhenItGoesNoStatusIconTakesItsPlace) {
  XServer x(1920, 1080);
  SessionBus bus;
  const auto e = env(x.display(), bus.address());
  auto host =
      std::make_unique<Program>(std::vector<std::string>{KOVRA_TRAY_HOST}, e, dirs_ / "host.log");
  ASSERT_TRUE(
      wait_until([&] { return host->output().find("ready\n") != std::string::npos; }, kLimit))
      << host->output();
  auto first = start(e, "first");
  std::string told;
  std::smatch item;
  ASSERT_TRUE(wait_until(
      [&] {
        told = host->output();
        return std::regex_search(told, item, std::regex(R"(item (\S+) (\S+)\n)"));
      },
      kLimit))
      << told << first->output();
  // The item that registered is the launcher's tray, with its menu.
  const auto property = [&](const std::string& name) {
    return run_program({"gdbus", "call", "--session", "--dest", item[1], "--object-path", item[2],
                        "--method", "org.freedesktop.DBus.Properties.Get",
                        "org.kde.StatusNotifierItem", name},
                       e, kLimit)
        .output;
  };
  const std::string title = property("Title");
  EXPECT_NE(title.find("'KOVRA'"), std::string::npos) << title;
  const std::string menu = property("Menu");
  std::smatch menu_path;
  ASSERT_TRUE(std::regex_search(menu, menu_path, std::regex("objectpath '([^']+)'"))) << menu;
  const auto layout =
      run_program({"gdbus", "call", "--session", "--dest", item[1], "--object-path", menu_path[1],
                   "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"},
                  e, kLimit);
  EXPECT_NE(layout.output.find("'label': <'Open launcher'>"), std::string::npos) << layout.output;
  EXPECT_NE(layout.output.find("'label': <'Quit'>"), std::string::npos) << layout.output;
  ASSERT_TRUE(wait_until([&] { return launcher_windows(x.display()) == 1; }, kLimit))
      << first->output();

  const auto hand_over = [&](const std::string& name) {
    auto second = start(e, name);
    EXPECT_EQ(second->wait(kLimit), 0) << second->output();
  };
  hand_over("second");
  host.reset();
  hand_over("third");
  EXPECT_EQ(windows_named_kovra(x.display()), 1);
  EXPECT_FALSE(first->wait(0ms).has_value()) << "the first launcher ended";

  const auto quit = quit_through_the_bus(e);
  EXPECT_EQ(quit.code, 0) << quit.output;
  EXPECT_EQ(first->wait(kLimit), 0) << first->output();
}

// The next line of a system tray stand-in's but its tooltips (the pointer rests on the icon after
// a click); "" at the limit.
std::string tray_says(PipedProgram& tray) {
  for (;;) {
    const auto line = tray.line(kLimit);
    if (!line)
      return "";
    if (*line != "tooltip")
      return *line;
  }
}

// Whether the keyboard focus is in a launcher window; with `take`, the root window takes it first.
bool launcher_focused(const std::string& display_name, bool take = false) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display)
    return false;
  if (take) {
    XSetInputFocus(display, DefaultRootWindow(display), RevertToParent, CurrentTime);
    XSync(display, False);
  }
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  const auto launchers = launcher_main_windows(display);
  bool inside = false;
  {
    const XErrorsLetPass errors(display);
    // The focus may rest on a window inside the launcher's.
    while (!inside && focus != 0 && focus != PointerRoot) {
      inside = std::ranges::find(launchers, focus) != launchers.end();
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display, focus, &root, &parent, &children, &count))
        break;
      if (children)
        XFree(children);
      focus = parent == root ? 0 : parent;
    }
  }
  XCloseDisplay(display);
  return inside;
}

// Starts the launcher on a desktop whose tray is of the older kind (XEmbed), once that tray runs;
// the launcher's icon docks there with the launcher's title.
std::unique_ptr<Program> start_beside(PipedProgram& tray,
                                      const std::function<std::unique_ptr<Program>()>& start) {
  EXPECT_EQ(tray_says(tray), "ready");
  auto launcher = start();
  const std::string docked = tray_says(tray);
  EXPECT_TRUE(docked.starts_with("dock ") && docked.find(" title=KOVRA ") != std::string::npos)
      << docked << launcher->output();
  return launcher;
}

// A right click on the icon in the older tray, then the item (from 0) of its menu of two.
void choose_from_icon_menu(PipedProgram& tray, int item) {
  tray.send("click 3");
  EXPECT_EQ(tray_says(tray), "clicked 3");
  const std::string menu = tray_says(tray);
  EXPECT_TRUE(menu.starts_with("menu ")) << menu;
  tray.send("choose " + std::to_string(item) + " 2");
  EXPECT_EQ(tray_says(tray), "chose " + std::to_string(item));
}

// The icon's menu quits: the launcher ends with 0, and it said nothing critical on the way (GTK
// makes the icon's window anew for some changes, and then miscounts its paused updates).
void quit_from_icon_menu(PipedProgram& tray, Program& launcher) {
  choose_from_icon_menu(tray, 1);
  EXPECT_EQ(launcher.wait(kLimit), 0) << launcher.output();
  EXPECT_EQ(launcher.output().find("-CRITICAL"), std::string::npos) << launcher.output();
}

// Where the desktop's tray is of the older kind (XEmbed) and no tray host is on the bus, the icon
// docks there; a left click opens the window, and so does the first item of its menu, whose
// second item ends the launcher with 0.
TEST_F(LauncherProcess, AnOlderSystemTrayHoldsTheIconWhoseMenuOpensAndQuits) {
  XServer x(1920, 1080);
  SessionBus bus;
  const auto e = env(x.display(), bus.address());
  PipedProgram tray({KOVRA_XEMBED_TRAY}, {.env = e});
  auto launcher = start_beside(tray, [&] { return start(e, "launcher"); });
  ASSERT_TRUE(wait_until([&] { return launcher_windows(x.display()) == 1; }, kLimit))
      << launcher->output();

  // Each way of opening, with the focus elsewhere before it: the window takes it.
  ASSERT_FALSE(launcher_focused(x.display(), true));
  tray.send("click 1");
  EXPECT_EQ(tray_says(tray), "clicked 1");
  EXPECT_TRUE(wait_until([&] { return launcher_focused(x.display()); }, kLimit));
  ASSERT_FALSE(launcher_focused(x.display(), true));
  choose_from_icon_menu(tray, 0);
  EXPECT_TRUE(wait_until([&] { return launcher_focused(x.display()); }, kLimit));

  quit_from_icon_menu(tray, *launcher);
}

// A tray host that comes takes the icon from the older system tray; when it goes, the icon docks
// there again, and its menu still works.
TEST_F(LauncherProcess, AnOlderSystemTrayGivesWayToATrayHostAndHoldsTheIconAgainWhenItGoes) {
  XServer x(1920, 1080);
  SessionBus bus;
  const auto e = env(x.display(), bus.address());
  PipedProgram tray({KOVRA_XEMBED_TRAY}, {.env = e});
  auto launcher = start_beside(tray, [&] { return start(e, "launcher"); });

  auto host =
      std::make_unique<Program>(std::vector<std::string>{KOVRA_TRAY_HOST}, e, dirs_ / "host.log");
  EXPECT_TRUE(wait_until([&] { return host->output().find("item ") != std::string::npos; }, kLimit))
      << host->output() << launcher->output();
  EXPECT_TRUE(tray_says(tray).starts_with("undock "));

  host.reset();
  const std::string again = tray_says(tray);
  EXPECT_TRUE(again.starts_with("dock ") && again.find(" title=KOVRA ") != std::string::npos)
      << again << launcher->output();

  quit_from_icon_menu(tray, *launcher);
}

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
