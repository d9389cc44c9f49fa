#pragma once

// The snapshot forwarder's window: each request is carried to the window's thread.

#include "app/shell.h"
#include "app/window_follow.h"
#include "runtime/coordinator/window_port.h"

#include <functional>
#include <memory>

namespace kovra::app {

class ShellWindowPort final : public runtime::WindowPort, public MainWindowControl {
 public:
  // `focus_lost` runs on the forwarder's thread when the window is put away for the game.
  ShellWindowPort(std::weak_ptr<Shell> shell, std::function<void()> focus_lost);

  void follow_game_window(runtime::GameFollowState& state,
                          const runtime::GameWindowFacts& facts) override;
  void restore_main_window() override;
  void emit_snapshot(const core::Snapshot& snapshot) override;

  [[nodiscard]] bool tray_shown() const override;
  void hide() override;
  void minimise() override;
  void restore() override;
  void focus_lost() override;

 private:
  void on_window(void (Shell::*op)());

  std::weak_ptr<Shell> shell_;
  std::function<void()> focus_lost_;
};

}  // namespace kovra::app
