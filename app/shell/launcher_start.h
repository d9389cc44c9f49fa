#pragma once

// The coordinator's start, one for the launcher's window and for the launcher without it: the log
// and the HTTP client, the coordinator with the build's configuration over the launcher's runtime,
// then the snapshot forwarder and the coordinator's loops.

#include "platform/context/context.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/window_port.h"

#include <asio/any_io_executor.hpp>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace kovra::app {

// The system's folder for the user's programs' data joined with the application's identifier
// ("$XDG_DATA_HOME/com.halbrek.kovralauncher" on Linux, under the roaming application data on
// Windows); a failure when the system gives no absolute folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resolve_data_dir();

// The program file an update replaces: the file this process runs, as it was at start.
[[nodiscard]] std::filesystem::path launcher_program_file();

// A coordinator made and not yet running.
struct LauncherStart {
  std::shared_ptr<const platform::PlatformContext> platform;
  std::shared_ptr<runtime::Coordinator> coordinator;
  // The coordinator's runtime, where command tasks run too.
  asio::any_io_executor tasks;
};

// The log and the HTTP client over `data_dir`, and the coordinator with the build's configuration,
// its updates replacing launcher_program_file(). Fails with "the log could not start: …".
[[nodiscard]] std::expected<LauncherStart, std::string> create_launcher(
    const std::filesystem::path& data_dir);

// Starts the snapshot forwarder to `window` and the coordinator's loops. The forwarder subscribes
// before the loops start: the snapshot published at creation counts as seen, the page asks for it.
void start_coordinator(const LauncherStart& launcher, std::shared_ptr<runtime::WindowPort> window);

}  // namespace kovra::app
