#include "app/shell/setup.h"

#include "app/app_identity.h"
#include "app/commands/command_table.h"
#include "app/data_folder.h"
#include "app/launcher_runtime.h"
#include "app/shell/main_window_port.h"
#include "app/update/launcher_updater.h"
#include "core/snapshot/snapshot.h"
#include "platform/system/clock.h"
#include "platform/system/context.h"
#include "runtime/async/async_env.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/compiled_config.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/snapshot_forwarder.h"
#include "runtime/coordinator/snapshot_publishing.h"
#include "runtime/run/loops.h"

#include <fmt/format.h>
#include <asio/thread_pool.hpp>

#include <cstdio>
#include <utility>

namespace kovra::app {

namespace {

class CoordinatorHooks final : public LauncherHooks {
 public:
  explicit CoordinatorHooks(ShellValues values) : values_(std::move(values)) {}

  void invoke(const std::string& cmd, CommandArgs args, CommandReply reply) override {
    invoke_command(launcher_commands(), values_, cmd, std::move(args),
                   Responder([reply = std::move(reply)](CommandAnswer answer) {
                     reply(answer.ok, std::move(answer.json));
                   }));
  }

  void serve_cover(std::string path, CoverRespond respond) override {
    app::serve_cover(values_.tasks, std::move(path), values_.c, std::move(respond));
  }

  void window_focus_changed(bool focused) override {
    runtime::set_window_focus(*values_.c, focused);
  }

 private:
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
  std::weak_ptr<MainWindow> window_;
};

}  // namespace

std::unique_ptr<LauncherHooks> coordinator_hooks(ShellValues values) {
  return std::make_unique<CoordinatorHooks>(std::move(values));
}

std::shared_ptr<ShellHandle> window_handle(std::weak_ptr<MainWindow> window) {
  return std::make_shared<WindowHandle>(std::move(window));
}

std::expected<std::filesystem::path, std::string> resolve_data_dir() {
  return data_folder_in(platform::user_data_base_dir().value_or(std::filesystem::path()));
}

std::expected<void, std::string> setup_app(const std::shared_ptr<MainWindow>& window,
                                           const std::filesystem::path& data_dir,
                                           std::function<void()> quit) {
  auto platform = platform::init_logs_and_http(data_dir);
  if (!platform)
    return std::unexpected(fmt::format("the log could not start: {}", platform.error().describe()));

  auto* rt = new LauncherRuntime;  // never freed, see LauncherRuntime
  runtime::async::AsyncEnv env{rt->clock, *rt->wall, rt->blocking};
  auto coordinator = runtime::Coordinator::create(
      *platform, runtime::compiled_coordinator_config(updater_factory(launcher_program_file())),
      env);

  window->set_hooks(coordinator_hooks({.c = coordinator,
                                       .app = window_handle(window),
                                       .state = std::make_shared<VoiceNativeState>(),
                                       .tasks = rt->workers.get_executor()}));
  window->on_refusal([platform = *platform](const std::string& what) {
    platform->log_line(fmt::format("window: refused the {}", what));
  });
  window->on_view_failure([platform = *platform](const std::string& what) {
    platform->log_line(fmt::format("window: the web view failed: {}", what));
  });

  std::weak_ptr<MainWindow> weak = window;
  auto tray =
      window->build_tray({.open = [weak] { restore_main_window(weak); }, .quit = std::move(quit)});
  if (!tray)
    std::fprintf(stderr, "tray: %s\n", tray.error().c_str());

  auto port = std::make_shared<MainWindowPort>(
      weak, [coordinator] { runtime::set_window_focus(*coordinator, false); });
  // Subscribed now: the snapshot published at creation counts as seen, the page asks for it.
  runtime::async::spawn(rt->workers.get_executor(),
                        runtime::forward_snapshots(port, coordinator->snapshot_channel.subscribe()),
                        "snapshot forwarder", runtime::fault_log(*coordinator));
  runtime::async::spawn(rt->workers.get_executor(), runtime::run_coordinator(coordinator),
                        "coordinator", runtime::fault_log(*coordinator));
  return {};
}

}  // namespace kovra::app
