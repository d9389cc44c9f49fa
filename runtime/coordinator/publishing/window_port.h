#pragma once

// What the snapshot forwarder needs of the window. The window shell implements it; tests fake it.
// Calls come from the forwarder's task, never from the window's own thread: an implementation hops
// to its thread itself and never blocks the caller on the window.

#include "core/snapshot/snapshot.h"

namespace kovra::runtime {

// The forwarder's memory of what it did to the window for the game. Both false at start.
struct WindowFollowState {
  // A launch was seen: the window goes away once the game runs.
  bool hide_pending = false;
  // The window was put away for the running game and comes back when the game is gone.
  bool hidden_for_game = false;
};

// The three facts of a snapshot that the window follows.
struct GameWindowFacts {
  bool game_running = false;
  bool launching = false;
  // The last launch ended with a problem after which the game may still come up (timed out,
  // anti-cheat failed, exited early): a pending hide is kept.
  bool launch_failed = false;
};

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // Hides the main window when a launched game comes up and brings it back when the game is gone;
  // the state is the forwarder's, kept between calls.
  virtual void follow_game_window(WindowFollowState& state, const GameWindowFacts& facts) = 0;
  // Unminimises, shows and focuses the main window; failures are dropped.
  virtual void restore_main_window() = 0;
  // Sends the event "snapshot" with the snapshot as payload to the main window; a failure is
  // dropped, the next change is emitted as usual.
  virtual void emit_snapshot(const core::Snapshot& snapshot) = 0;
};

}  // namespace kovra::runtime
