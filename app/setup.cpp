#include "app/setup.h"

#include "app/app_identity.h"
#include "app/commands/command_table.h"
#include "app/data_folder.h"
#include "app/launcher_runtime.h"
#include "app/shell_window_port.h"
#include "app/tray.h"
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
#include "runtime/coordinator/loops.h"
#include "runtime/coordinator/snapshot_forwarder.h"
#include "runtime/coordinator/snapshot_publishing.h"

#include <fmt/format.h>
#include <glib.h>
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

// The window as the commands see it: the tray's language, while window and tray exist.
class WindowHandle final : public ShellHandle {
 public:
  explicit WindowHandle(std::weak_ptr<Shell> shell) : shell_(std::move(shell)) {}
  void set_tray_language(core::Language language) override {
    if (auto shell = shell_.lock())
      if (Tray* tray = shell->tray())
        tray->set_language(language);
  }

 private:
  std::weak_ptr<Shell> shell_;
};

}  // namespace

std::unique_ptr<LauncherHooks> coordinator_hooks(ShellValues values) {
  return std::make_unique<CoordinatorHooks>(std::move(values));
}

std::shared_ptr<ShellHandle> window_handle(std::weak_ptr<Shell> shell) {
  return std::make_shared<WindowHandle>(std::move(shell));
}

std::expected<std::filesystem::path, std::string> resolve_data_dir() {
  return data_folder_in(g_get_user_data_dir());
}

std::expected<void, std::string> setup_app(const std::shared_ptr<Shell>& shell,
                                           const std::filesystem::path& data_dir,
                                           std::function<void()> quit) {
  auto platform = platform::init_logs_and_http(data_dir);
  if (!platform)
    return std::unexpected(fmt::format("the log could not start: {}", platform.error().describe()));

  auto* rt = new LauncherRuntime;  // never freed, see LauncherRuntime
  runtime::async::AsyncEnv env{rt->clock, *rt->wall, rt->blocking};
  // The program an install replaces: the file this process runs, as it was at start.
  std::error_code unknown;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", unknown);
  auto coordinator = runtime::Coordinator::create(
      *platform, runtime::compiled_coordinator_config(updater_factory(program)), env);

  shell->set_hooks(coordinator_hooks({.c = coordinator,
                                      .app = window_handle(shell),
                                      .state = std::make_shared<VoiceNativeState>(),
                                      .tasks = rt->workers.get_executor()}));
  shell->on_refusal([platform = *platform](const std::string& what) {
    platform->log_line(fmt::format("window: refused the {}", what));
  });

  std::weak_ptr<Shell> weak = shell;
  auto tray = Tray::build({.open =
                               [weak] {
                                 if (auto s = weak.lock())
                                   s->restore_main_window();
                               },
                           .quit = std::move(quit)},
                          std::filesystem::path(g_get_user_runtime_dir()) / kAppId);
  if (tray)
    shell->set_tray(std::move(*tray));
  else
    std::fprintf(stderr, "tray: %s\n", tray.error().c_str());

  auto port = std::make_shared<ShellWindowPort>(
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
