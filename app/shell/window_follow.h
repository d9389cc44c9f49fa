#pragma once

// The main window's follow-up of a launched game: put away when the game comes up after a launch,
// brought back when it is gone.

#include "runtime/coordinator/publishing/window_port.h"

namespace kovra::app {

// What the follow-up does to the window. The main window's port (app/shell/main_window_port.h)
// carries each request to the window's own thread; every request may fail there, silently.
class MainWindowControl {
 public:
  virtual ~MainWindowControl() = default;
  // Whether a tray icon is on screen through which the user can bring a hidden window back.
  [[nodiscard]] virtual bool tray_shown() const = 0;
  virtual void hide() = 0;
  virtual void minimise() = 0;
  // Unminimises, shows and focuses the window.
  virtual void restore() = 0;
  // Tells the coordinator that the window no longer has the focus (when there is a coordinator).
  virtual void focus_lost() = 0;
};

void follow_game_window(runtime::WindowFollowState& state, const runtime::GameWindowFacts& facts,
                        MainWindowControl& window);

}  // namespace kovra::app
