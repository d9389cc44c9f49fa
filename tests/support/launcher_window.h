#pragma once

// The launcher's main window among the top-level windows of an X display, for the programs that
// watch the launcher from outside (the window tests, the window's idle bench). Header only: the
// includer links Xlib.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

// While it lives, X errors are let pass: windows may go while a program looks at them, and Xlib's
// own handler would end the program then. Made and ended on the thread that uses `display`.
class XErrorsLetPass {
 public:
  explicit XErrorsLetPass(Display* display)
      : display_(display), previous_(XSetErrorHandler(&let_pass)) {}
  ~XErrorsLetPass() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  XErrorsLetPass(const XErrorsLetPass&) = delete;
  XErrorsLetPass& operator=(const XErrorsLetPass&) = delete;

 private:
  static int let_pass(Display*, XErrorEvent*) { return 0; }

  Display* display_;
  XErrorHandler previous_;
};

// Top-level windows named KOVRA of the program's instance name (the file name it was started
// under). The window of the launcher's icon for the older system trays carries both too, and its
// XEmbed information tells it apart, whether a tray holds it or not.
inline std::vector<Window> launcher_main_windows(Display* display,
                                                 std::string_view instance = "kovra") {
  const XErrorsLetPass errors(display);
  std::vector<Window> found;
  const Atom xembed_info = XInternAtom(display, "_XEMBED_INFO", False);
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count))
    return found;
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    XClassHint hint{};
    const bool named =
        XFetchName(display, children[i], &name) && name && std::string_view(name) == "KOVRA";
    const bool classed = XGetClassHint(display, children[i], &hint) && hint.res_name &&
                         std::string_view(hint.res_name) == instance;
    if (name)
      XFree(name);
    if (hint.res_name)
      XFree(hint.res_name);
    if (hint.res_class)
      XFree(hint.res_class);
    int properties = 0;
    Atom* names = XListProperties(display, children[i], &properties);
    const bool embeddable =
        names && std::find(names, names + properties, xembed_info) != names + properties;
    if (names)
      XFree(names);
    if (named && classed && !embeddable)
      found.push_back(children[i]);
  }
  if (children)
    XFree(children);
  return found;
}

}  // namespace kovra::test
