#pragma once

// The snapshot forwarder's window: the main window, each request carried to the window's thread.

#include "app/shell/main_window.h"
#include "app/shell/window_follow.h"
#include "runtime/coordinator/publishing/window_port.h"

#include <functional>
#include <memory>

namespace kovra::app {

class MainWindowPort final : public runtime::WindowPort, public MainWindowControl {
 public:
  // `focus_lost` runs on the forwarder's thread when the window is put away for the game.
  MainWindowPort(std::weak_ptr<MainWindow> window, std::function<void()> focus_lost);

  void follow_game_window(runtime::WindowFollowState& state,
                          const runtime::GameWindowFacts& facts) override;
  void restore_main_window() override;
  void emit_snapshot(const core::Snapshot& snapshot) override;

  [[nodiscard]] bool tray_shown() const override;
  void hide() override;
  void minimise() override;
  void restore() override;
  void focus_lost() override;

 private:
  void on_window(void (MainWindow::*op)());

  std::weak_ptr<MainWindow> window_;
  std::function<void()> focus_lost_;
};

}  // namespace kovra::app
