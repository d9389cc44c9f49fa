/*
 * Joins the launcher to its window. setup_app creates the launcher, gives the window its hooks and
 * log callbacks, builds the tray and finally starts the coordinator with a port back to the
 * window. Page requests travel from the window through CoordinatorHooks to the command table, the
 * covers or the coordinator; snapshots and game follow-up come back through MainWindowPort.
 * References back to the window are weak, so none of these parts keeps it alive.
 */
#include "app/shell/setup.h"

#include "app/app_identity.h"
#include "app/commands/command_table.h"
#include "app/shell/main_window_port.h"
#include "core/snapshot/snapshot.h"
#include "platform/context/context.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"

#include <fmt/format.h>

#include <cstdio>
#include <utility>

namespace kovra::app {

namespace {

class CoordinatorHooks final : public LauncherHooks {
 public:
  explicit CoordinatorHooks(ShellValues values) : values_(std::move(values)) {}

  void invoke(const std::string& cmd, CommandArgs args, Responder responder) override {
    invoke_command(launcher_commands(), values_, cmd, std::move(args), std::move(responder));
  }

  void serve_cover(std::string path, CoverRespond respond) override {
    // Qualified because the member of the same name hides the free function.
    app::serve_cover(values_.tasks, std::move(path), values_.c, std::move(respond));
  }

  void window_focus_changed(bool focused) override {
    runtime::set_window_focus(*values_.c, focused);
  }

 private:
  // Kept for as long as the hooks live, since every command and cover request draws on these same
  // values.
  ShellValues values_;
};

// The window as the commands see it: the tray's language, while the window exists.
class WindowHandle final : public ShellHandle {
 public:
  explicit WindowHandle(std::weak_ptr<MainWindow> window) : window_(std::move(window)) {}
  void set_tray_language(core::Language language) override {
    if (auto window = window_.lock())
      window->set_tray_language(language);
  }

 private:
  // Weak to avoid a cycle: the window is given the hooks, the hooks hold the shell values, and
  // those hold this handle.
  std::weak_ptr<MainWindow> window_;
};

}  // namespace

std::unique_ptr<LauncherHooks> coordinator_hooks(ShellValues values) {
  return std::make_unique<CoordinatorHooks>(std::move(values));
}

std::shared_ptr<ShellHandle> window_handle(std::weak_ptr<MainWindow> window) {
  return std::make_shared<WindowHandle>(std::move(window));
}

std::expected<void, std::string> setup_app(const std::shared_ptr<MainWindow>& window,
                                           const std::filesystem::path& data_dir,
                                           std::function<void()> quit) {
  // A failure here returns before the window is touched, so it is left without hooks, callbacks or
  // tray.
  auto launcher = create_launcher(data_dir);
  if (!launcher)
    return std::unexpected(std::move(launcher.error()));
  // These two refer into the local `launcher`; the lambdas below capture copies of what they name,
  // so they do not depend on this function's frame.
  const auto& coordinator = launcher->coordinator;
  const auto& platform = launcher->platform;

  window->set_hooks(coordinator_hooks({.c = coordinator,
                                       .app = window_handle(window),
                                       .state = std::make_shared<VoiceNativeState>(),
                                       .tasks = launcher->tasks}));
  window->on_refusal([platform](const std::string& what) {
    platform->log_line(fmt::format("window: refused the {}", what));
  });
  window->on_view_failure([platform](const std::string& what) {
    platform->log_line(fmt::format("window: the web view failed: {}", what));
  });

  // The tray action and the port get this weak reference, as the window would otherwise own a
  // callback that owns the window.
  std::weak_ptr<MainWindow> weak = window;
  auto tray =
      window->build_tray({.open = [weak] { restore_main_window(weak); }, .quit = std::move(quit)});
  // The launcher runs on without a tray; a windowed program's standard error reaches nobody.
  if (!tray) {
    std::fprintf(stderr, "tray: %s\n", tray.error().c_str());
    platform->log_line("tray: " + tray.error());
  }

  // When the window is put away for a game, the port runs this callback directly, so the
  // coordinator hears of the lost focus without waiting for a window event.
  auto port = std::make_shared<MainWindowPort>(
      weak, [coordinator] { runtime::set_window_focus(*coordinator, false); });
  // Comes last because the port, the hooks and the log callbacks must be in place before the
  // coordinator runs. A missing tray still counts as success.
  start_coordinator(*launcher, std::move(port));
  return {};
}

}  // namespace kovra::app
