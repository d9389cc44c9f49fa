#include "app/shell_window_port.h"

#include "core/snapshot/snapshot.h"

#include <utility>

namespace kovra::app {

ShellWindowPort::ShellWindowPort(std::weak_ptr<Shell> shell, std::function<void()> focus_lost)
    : shell_(std::move(shell)), focus_lost_(std::move(focus_lost)) {}

void ShellWindowPort::follow_game_window(runtime::GameFollowState& state,
                                         const runtime::GameWindowFacts& facts) {
  app::follow_game_window(state, facts, *this);
}

void ShellWindowPort::restore_main_window() {
  restore();
}

void ShellWindowPort::emit_snapshot(const core::Snapshot& snapshot) {
  // Written here, off the window's thread; the window only hands the text to the page.
  Shell::post([shell = shell_, json = core::snapshot_to_json(snapshot)] {
    if (auto s = shell.lock())
      s->emit("snapshot", json);
  });
}

bool ShellWindowPort::tray_shown() const {
  auto shell = shell_.lock();
  return shell && shell->tray_shown();
}

void ShellWindowPort::on_window(void (Shell::*op)()) {
  Shell::post([shell = shell_, op] {
    if (auto s = shell.lock())
      (s.get()->*op)();
  });
}

void ShellWindowPort::hide() {
  on_window(&Shell::hide_main_window);
}
void ShellWindowPort::minimise() {
  on_window(&Shell::minimise_main_window);
}
void ShellWindowPort::restore() {
  on_window(&Shell::restore_main_window);
}

void ShellWindowPort::focus_lost() {
  if (focus_lost_)
    focus_lost_();
}

}  // namespace kovra::app
