#pragma once

// The program kovra as a user starts it, for the tests that watch it from outside: on its own X
// server and session bus, with its own data folders. Header only: the includer links Xlib and
// defines KOVRA_PROGRAM.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/launcher_window.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

namespace kovra::test {

inline constexpr std::chrono::seconds kLimit{
    60};  // generous: a cold web view start under a loaded machine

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
}  // namespace kovra::test
