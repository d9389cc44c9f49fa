/*
 * Passes a second start of the program and focus events on to the window or launcher they concern,
 * and does nothing when that target is absent.
 */
#include "app/shell/main_window.h"

#include "app/app_identity.h"

namespace kovra::app {

void restore_main_window(const std::weak_ptr<MainWindow>& window) {
  if (auto w = window.lock())
    w->restore_main_window();
}

void on_second_instance(const std::weak_ptr<MainWindow>& window) {
  restore_main_window(window);
}

void on_main_window_event(const WindowEvent& event, LauncherHooks* hooks) {
  // An engaged `false` is a loss of focus and still goes through; only an empty optional stops
  // here.
  if (event.label != kMainWindowLabel || !event.focused || !hooks)
    return;
  hooks->window_focus_changed(*event.focused);
}

}  // namespace kovra::app
