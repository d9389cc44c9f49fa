#pragma once

// The launcher behind the window: the platform context, the coordinator, the tray and the two
// long-running tasks. Everything of the coordinator that the window program touches is here.

#include "app/commands/command_table.h"
#include "app/shell.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kovra::runtime {
class Coordinator;
}

namespace kovra::app {

// The page's commands through the command table, the covers and the window's focus, answered by
// the coordinator with the values the shell supplies.
[[nodiscard]] std::unique_ptr<LauncherHooks> coordinator_hooks(ShellValues values);

// The window as the commands reach it (the tray's language).
[[nodiscard]] std::shared_ptr<ShellHandle> window_handle(std::weak_ptr<Shell> shell);

// The user's data folder joined with the application's identifier ("$XDG_DATA_HOME/
// com.halbrek.kovralauncher"); a failure when the system gives no absolute folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resolve_data_dir();

// Runs once, on the window's thread, after the window exists and before the page loads. `quit`
// ends the launcher (the tray's "Quit").
[[nodiscard]] std::expected<void, std::string> setup_app(const std::shared_ptr<Shell>& shell,
                                                         const std::filesystem::path& data_dir,
                                                         std::function<void()> quit);

}  // namespace kovra::app
