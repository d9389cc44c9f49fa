#pragma once

// The launcher behind the window: the platform context, the coordinator, the tray and the two
// long-running tasks. Everything of the coordinator that the window program touches is here, the
// same on both systems.

#include "app/commands/command_table.h"
#include "app/shell/launcher_start.h"
#include "app/shell/main_window.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kovra::app {

// The page's commands through the command table, the covers and the window's focus, answered by
// the coordinator with the values the shell supplies.
[[nodiscard]] std::unique_ptr<LauncherHooks> coordinator_hooks(ShellValues values);

// The window as the commands reach it (the tray's language); called on the window's thread.
[[nodiscard]] std::shared_ptr<ShellHandle> window_handle(std::weak_ptr<MainWindow> window);

// Runs once, on the window's thread, after the window exists and before the page loads: the log
// and the HTTP client, the coordinator, the window's hooks and refusal log, the tray ("tray: " and
// the failure on standard error when it cannot be built), the snapshot forwarder and the
// coordinator's run (launcher_start.h). `quit` ends the launcher (the tray's "Quit").
[[nodiscard]] std::expected<void, std::string> setup_app(const std::shared_ptr<MainWindow>& window,
                                                         const std::filesystem::path& data_dir,
                                                         std::function<void()> quit);

}  // namespace kovra::app
