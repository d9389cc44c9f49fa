// The program kovra with its tray, as a user starts it: beside a tray host on the session bus, an
// older system tray on the display, both, or neither. The tray's library is reached only in the
// real program, so these are the tests the address sanitizer's tree runs (their program's label).

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/launcher_process.h"
#include "tests/support/launcher_window.h"
#include "tests/support/piped_program.h"
#include "tests/support/programs.h"

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

class TrayProcess : public LauncherProcess {};

TEST_F(TrayProcess, ASecondStartHandsOverAndQuitEndsWithZero) {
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
TEST_F(TrayProcess, ATrayHostSeesTheTrayAndWhenItGoesNoStatusIconTakesItsPlace) {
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
TEST_F(TrayProcess, AnOlderSystemTrayHoldsTheIconWhoseMenuOpensAndQuits) {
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
TEST_F(TrayProcess, AnOlderSystemTrayGivesWayToATrayHostAndHoldsTheIconAgainWhenItGoes) {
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

}  // namespace
}  // namespace kovra::test
