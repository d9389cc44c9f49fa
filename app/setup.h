#pragma once

// The launcher behind the window: the platform context, the coordinator, the tray and the two
// long-running tasks. Everything of the coordinator that the window program touches is here.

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

// The page's commands and the window's focus, answered by the coordinator. Until the command
// table exists only `get_snapshot` answers; any other name is refused as not found.
[[nodiscard]] std::unique_ptr<LauncherHooks> coordinator_hooks(
    std::shared_ptr<runtime::Coordinator> coordinator);

// The user's data folder joined with the application's identifier ("$XDG_DATA_HOME/
// com.halbrek.kovralauncher"); a failure when the system gives no absolute folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resolve_data_dir();

// Runs once, on the window's thread, after the window exists and before the page loads. `quit`
// ends the launcher (the tray's "Quit").
[[nodiscard]] std::expected<void, std::string> setup_app(const std::shared_ptr<Shell>& shell,
                                                         const std::filesystem::path& data_dir,
                                                         std::function<void()> quit);

}  // namespace kovra::app
