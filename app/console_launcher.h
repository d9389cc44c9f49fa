#pragma once

#include <string_view>

namespace kovra::app {

// The program's first argument that starts the launcher without its window: the tests that drive
// the program itself pass it. Players never do.
inline constexpr std::string_view kConsoleLauncherSwitch = "--console-launcher-for-tests";

// The launcher without its window: the coordinator over the user's data folder, every snapshot
// and every command's answer as lines on standard output and the commands read from standard
// input (app/commands/command_console.h). Ends when standard input ends: 0, or 101 when the data
// folder or the log cannot be had.
[[nodiscard]] int run_console_launcher();

}  // namespace kovra::app
