/*
 * Carries the snapshot forwarder's requests to the window's thread. The free follow_game_window
 * decides what a game's state means for the window and calls back into this object, whose hide,
 * minimise and restore post jobs through on_window. The window is held weakly, so requests made
 * after its end are dropped.
 */
#include "app/shell/main_window_port.h"

#include "core/snapshot/snapshot.h"

#include <utility>

namespace kovra::app {

MainWindowPort::MainWindowPort(std::weak_ptr<MainWindow> window, std::function<void()> focus_lost)
    : window_(std::move(window)), focus_lost_(std::move(focus_lost)) {}

void MainWindowPort::follow_game_window(runtime::WindowFollowState& state,
                                        const runtime::GameWindowFacts& facts) {
  // The qualification is needed: the plain name would find this member, not the free function.
  app::follow_game_window(state, facts, *this);
}

void MainWindowPort::restore_main_window() {
  restore();
}

void MainWindowPort::emit_snapshot(const core::Snapshot& snapshot) {
  auto window = window_.lock();
  if (!window)
    return;
  // Written here, off the window's thread; the window only hands the text to the page.
  window->post([weak = window_, json = core::snapshot_to_json(snapshot)] {
    // Looked up again because the window may end between the post and the run; a strong capture
    // would let a queued job keep it alive.
    if (auto w = weak.lock())
      w->emit("snapshot", json);
  });
}

bool MainWindowPort::tray_shown() const {
  auto window = window_.lock();
  return window && window->tray_shown();
}

void MainWindowPort::on_window(void (MainWindow::*op)()) {
  auto window = window_.lock();
  if (!window)
    return;
  window->post([weak = window_, op] {
    if (auto w = weak.lock())
      (w.get()->*op)();
  });
}

void MainWindowPort::hide() {
  on_window(&MainWindow::hide_main_window);
}
void MainWindowPort::minimise() {
  on_window(&MainWindow::minimise_main_window);
}
void MainWindowPort::restore() {
  on_window(&MainWindow::restore_main_window);
}

void MainWindowPort::focus_lost() {
  if (focus_lost_)
    focus_lost_();
}

}  // namespace kovra::app
