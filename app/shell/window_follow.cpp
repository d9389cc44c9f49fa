#include "app/shell/window_follow.h"

namespace kovra::app {

void follow_game_window(runtime::WindowFollowState& state, const runtime::GameWindowFacts& facts,
                        MainWindowControl& window) {
  if (!facts.game_running) {
    // A launch arms the hide; a launch failure after which the game may still come up keeps it.
    state.hide_pending = facts.launching || (state.hide_pending && facts.launch_failed);
    if (state.hidden_for_game) {
      state.hidden_for_game = false;
      window.restore();
    }
    return;
  }
  // A game the launcher did not see being launched, or one already handled, leaves the window.
  if (!state.hide_pending)
    return;
  state.hide_pending = false;
  state.hidden_for_game = true;
  window.focus_lost();
  // A hidden window can only come back through the tray: without a tray on screen (none built, or
  // neither a tray host nor a system tray showing it) the window is minimised instead, so the
  // taskbar still reaches it.
  if (window.tray_shown())
    window.hide();
  else
    window.minimise();
}

}  // namespace kovra::app
