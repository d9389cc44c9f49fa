// A system tray of the older kind, as i3bar or tint2 keep it on the X display that DISPLAY names:
// it owns the selection _NET_SYSTEM_TRAY_S<screen>, tells the root window so (MANAGER), and embeds
// each icon that asks to dock (XEmbed) into a bar of its own at the screen's top left corner.
//
// It prints, one line each:
//   "ready"                                  once it owns the selection;
//   "dock <window> title=<t> name=<n>"       an icon is docked and shown (its title and the
//                                            instance of its window class);
//   "undock <window>"                        a docked icon left (hidden, destroyed, taken away);
//   "menu <x> <y> <width> <height>"          a pop-up menu was mapped (root coordinates);
//   "tooltip"                                a tooltip was mapped;
//   "clicked <button>" / "chose <item>"      a command below was carried out;
//   "error <text>"                           a command could not be.
// It reads commands on its standard input:
//   "click <button>"                         a click (press and release) on the last docked icon;
//   "choose <item> <count>"                  a left click on the item (from 0) of the last menu,
//                                            whose height is shared by `count` equal items.
// Clicks come through the XTEST extension, as from the pointer itself. It runs until it is ended.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr int kSlot = 24;  // the side of each icon's square
constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;
constexpr unsigned long kXembedMapped = 1;
constexpr long kXembedVersion = 0;

Display* display = nullptr;
Window root = 0;
Window bar = 0;

struct Atoms {
  Atom opcode, xembed, xembed_info, manager, net_wm_name, utf8, window_type, popup_menu, tooltip;
} atoms{};

struct Icon {
  int slot = 0;
  bool shown = false;
};
std::map<Window, Icon> icons;
int next_slot = 0;
std::optional<Window> last_icon;
struct Rect {
  int x, y, width, height;
};
std::optional<Rect> last_menu;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Icons may vanish between a request and its answer; their errors are expected.
int ignore_errors(Display*, XErrorEvent*) {
  return 0;
}

std::string text_property(Window window, Atom property, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (actual == type && format == 8)
      text.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return text;
}

std::optional<unsigned long> xembed_flags(Window window) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> flags;
  if (XGetWindowProperty(display, window, atoms.xembed_info, 0, 2, False, atoms.xembed_info,
                         &actual, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32 && count >= 2)
      flags = reinterpret_cast<unsigned long*>(data)[1];
    XFree(data);
  }
  return flags;
}

bool has_window_type(Window window, Atom wanted) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, window, atoms.window_type, 0, 16, False, XA_ATOM, &actual,
                         &format, &count, &after, &data) == Success &&
      data) {
    for (unsigned long i = 0; format == 32 && i < count; ++i)
      found = found || reinterpret_cast<Atom*>(data)[i] == wanted;
    XFree(data);
  }
  return found;
}

// A message of 32-bit words, the first of them the time.
void send_message(Window window, Atom type, long mask, std::array<long, 4> words) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  for (std::size_t i = 0; i < words.size(); ++i)
    event.xclient.data.l[i + 1] = words[i];
  XSendEvent(display, window, False, mask, &event);
}

// Maps or unmaps a docked icon as its XEmbed flags ask.
void follow_flags(Window window) {
  const auto flags = xembed_flags(window);
  // A client without the property asks to be shown.
  if (!flags || (*flags & kXembedMapped) != 0)
    XMapRaised(display, window);
  else
    XUnmapWindow(display, window);
}

void dock(Window window) {
  if (icons.contains(window))
    return;
  XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
  // The icon goes back to the root window, not down with the tray, when the tray ends.
  XAddToSaveSet(display, window);
  const int slot = next_slot++;
  XReparentWindow(display, window, bar, slot * kSlot, 0);
  XResizeWindow(display, window, kSlot, kSlot);
  icons[window] = Icon{.slot = slot};
  send_message(window, atoms.xembed, NoEventMask,
               {kEmbeddedNotify, 0, static_cast<long>(bar), kXembedVersion});
  follow_flags(window);
  XFlush(display);
}

void left(Window window) {
  const auto found = icons.find(window);
  if (found == icons.end())
    return;
  if (found->second.shown)
    say("undock " + std::to_string(window));
  icons.erase(found);
  if (last_icon == window)
    last_icon.reset();
}

void handle(const XEvent& event) {
  switch (event.type) {
    case ClientMessage:
      if (event.xclient.message_type == atoms.opcode && event.xclient.data.l[1] == kRequestDock)
        dock(static_cast<Window>(event.xclient.data.l[2]));
      break;
    case MapNotify: {
      const Window window = event.xmap.window;
      if (const auto found = icons.find(window); found != icons.end()) {
        if (!found->second.shown) {
          found->second.shown = true;
          last_icon = window;
          XClassHint hint{};
          std::string name;
          if (XGetClassHint(display, window, &hint)) {
            name = hint.res_name ? hint.res_name : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
          }
          say("dock " + std::to_string(window) +
              " title=" + text_property(window, atoms.net_wm_name, atoms.utf8) + " name=" + name);
        }
      } else if (event.xmap.event == root) {
        if (has_window_type(window, atoms.popup_menu)) {
          XWindowAttributes a{};
          if (XGetWindowAttributes(display, window, &a)) {
            last_menu = Rect{a.x, a.y, a.width, a.height};
            say("menu " + std::to_string(a.x) + " " + std::to_string(a.y) + " " +
                std::to_string(a.width) + " " + std::to_string(a.height));
          }
        } else if (has_window_type(window, atoms.tooltip)) {
          say("tooltip");
        }
      }
      break;
    }
    case UnmapNotify:
      if (const auto found = icons.find(event.xunmap.window);
          found != icons.end() && found->second.shown) {
        found->second.shown = false;
        say("undock " + std::to_string(event.xunmap.window));
        if (last_icon == event.xunmap.window)
          last_icon.reset();
      }
      break;
    case DestroyNotify:
      left(event.xdestroywindow.window);
      break;
    case ReparentNotify:
      if (event.xreparent.parent != bar)
        left(event.xreparent.window);
      break;
    case PropertyNotify:
      if (event.xproperty.atom == atoms.xembed_info && icons.contains(event.xproperty.window))
        follow_flags(event.xproperty.window);
      break;
    default:
      break;
  }
}

void click_at(int x, int y, unsigned button) {
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XFlush(display);
}

void command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb == "click") {
    unsigned button = 0;
    in >> button;
    if (!last_icon || button == 0)
      return say("error no icon to click");
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, *last_icon, root, kSlot / 2, kSlot / 2, &x, &y, &child);
    click_at(x, y, button);
    return say("clicked " + std::to_string(button));
  }
  if (verb == "choose") {
    int item = -1, count = 0;
    in >> item >> count;
    if (!last_menu || count <= 0 || item < 0 || item >= count)
      return say("error no such menu item");
    const Rect& m = *last_menu;
    click_at(m.x + m.width / 2, m.y + m.height * (2 * item + 1) / (2 * count), 1);
    last_menu.reset();
    return say("chose " + std::to_string(item));
  }
  say("error unknown command " + verb);
}

}  // namespace

int main() {
  display = XOpenDisplay(nullptr);
  if (!display)
    return 2;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
    return 3;
  XSetErrorHandler(ignore_errors);
  const int screen = DefaultScreen(display);
  root = RootWindow(display, screen);
  atoms = {
      .opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False),
      .xembed = XInternAtom(display, "_XEMBED", False),
      .xembed_info = XInternAtom(display, "_XEMBED_INFO", False),
      .manager = XInternAtom(display, "MANAGER", False),
      .net_wm_name = XInternAtom(display, "_NET_WM_NAME", False),
      .utf8 = XInternAtom(display, "UTF8_STRING", False),
      .window_type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
      .popup_menu = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False),
      .tooltip = XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False),
  };
  // Pop-up menus and tooltips are mapped on the root window.
  XSelectInput(display, root, SubstructureNotifyMask);
  bar =
      XCreateSimpleWindow(display, root, 0, 0, 5 * kSlot, kSlot, 0, 0, WhitePixel(display, screen));
  XMapRaised(display, bar);
  const Atom selection =
      XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
  XSetSelectionOwner(display, selection, bar, CurrentTime);
  if (XGetSelectionOwner(display, selection) != bar)
    return 4;
  send_message(root, atoms.manager, StructureNotifyMask,
               {static_cast<long>(selection), static_cast<long>(bar), 0, 0});
  XFlush(display);
  say("ready");

  std::string input;
  bool input_open = true;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      handle(event);
    }
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
    if (poll(fds, input_open ? 2 : 1, -1) < 0)
      continue;
    if ((fds[0].revents & (POLLERR | POLLHUP)) != 0)
      return 5;
    if (input_open && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      char chunk[256];
      const ssize_t got = read(0, chunk, sizeof chunk);
      if (got <= 0) {
        input_open = false;
        continue;
      }
      input.append(chunk, static_cast<std::size_t>(got));
      for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
        command(input.substr(0, end));
        input.erase(0, end + 1);
      }
    }
  }
}
