/*
 * Checks two free functions between the main window and the rest of the launcher: one hands focus
 * events on to the launcher's hooks, the other brings the window back through a weak pointer. Both
 * are also called with their target absent, null hooks or an expired pointer, and must then do
 * nothing.
 */
#include "app/shell/main_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/shell/fake_main_window.h"

namespace kovra::app {
namespace {

// Keeps each reported focus value in order, so a test sees both how often the launcher was told
// and what it was told.
class FocusHooks : public LauncherHooks {
 public:
  void invoke(const std::string&, CommandArgs, Responder) override {}
  void serve_cover(std::string, CoverRespond) override {}
  void window_focus_changed(bool focused) override { focus.push_back(focused); }
  std::vector<bool> focus;
};

TEST(MainWindowEvent, OnlyTheFocusOfTheMainWindowReachesTheLauncher) {
  struct Case {
    WindowEvent event;
    std::vector<bool> focus;
  };
  // An event passes when its label is exactly "main" and it carries a focus value. An empty
  // optional means the event is not about focus, which differs from focus lost: it leaves the list
  // empty, where false adds one entry.
  for (const auto& c : {
           Case{{.label = "main", .focused = true}, {true}},
           Case{{.label = "main", .focused = false}, {false}},
           Case{{.label = "main", .focused = std::nullopt}, {}},
           Case{{.label = "other", .focused = true}, {}},
           Case{{.label = "Main", .focused = false}, {}},
           Case{{.label = "", .focused = false}, {}},
       }) {
    FocusHooks hooks;
    on_main_window_event(c.event, &hooks);
    EXPECT_EQ(hooks.focus, c.focus) << c.event.label;
  }
  // Before setup made the launcher: nothing to tell, and nothing fails.
  on_main_window_event({.label = "main", .focused = true}, nullptr);
}

TEST(RestoreMainWindow, BringsTheWindowBackWhileItExists) {
  auto window = std::make_shared<test::FakeMainWindow>();
  std::weak_ptr<MainWindow> weak = window;
  restore_main_window(weak);
  EXPECT_EQ(window->calls, std::vector<std::string>{"restore"});
  window.reset();
  restore_main_window(weak);
}

}  // namespace
}  // namespace kovra::app
