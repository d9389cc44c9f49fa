#pragma once

namespace kovra::app {

// The launcher without its window: the coordinator over the user's data folder, every snapshot
// and every command's answer as lines on standard output and the commands read from standard
// input (app/commands/command_console.h). Ends when standard input ends: 0, or 101 when the data
// folder or the log cannot be had.
[[nodiscard]] int run_console_launcher();

}  // namespace kovra::app
