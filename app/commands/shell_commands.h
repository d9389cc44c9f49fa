#pragma once

// The bodies of the commands the shell answers itself: the snapshot, the loop wakes, the news
// refresh, the page's probe report, the game's start and the diagnostics report.

#include "app/commands/command_call.h"
#include "runtime/ops/diagnostics_facts.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <string_view>

namespace kovra::runtime {
class Coordinator;
}

namespace kovra::app {

inline constexpr std::string_view kDiagnosticsTimedOut = "diagnostics timed out";

// The last published snapshot, compact (not a new build of the state).
[[nodiscard]] CommandAnswer get_snapshot_answer(const runtime::Coordinator& c);

// Wakes the readiness, live-servers and Steam-watcher loops, in that order.
void refresh_loops(runtime::Coordinator& c);

// The play flow; its problem refuses the call.
[[nodiscard]] asio::awaitable<CommandAnswer> launch_command(
    std::shared_ptr<runtime::Coordinator> c);

// What the report is built from: the current snapshot, the words it must hide (read in one short
// section under the state lock) and the launcher's version.
[[nodiscard]] runtime::DiagnosticsHanded diagnostics_input(const runtime::Coordinator& c);

// The report as one text. A gathering past its 10 s resolves kDiagnosticsTimedOut; a failed or
// cancelled one "diagnostics " and the failure's words. Never refuses.
[[nodiscard]] asio::awaitable<CommandAnswer> get_diagnostics_command(
    std::shared_ptr<runtime::Coordinator> c);

}  // namespace kovra::app
