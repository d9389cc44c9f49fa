#pragma once

// The launcher's commands as text lines over the process's standard streams, for a launcher
// without its window (the Windows program for now, and the crash test's child):
//
//   out  "ready"                        once the coordinator runs (the caller writes it)
//   in   "NAME JSON-ARGUMENTS"          one command a line; without arguments they are {}
//   out  "answer N ok|refused JSON"     the N-th command's answer (N from 0), before the next is
//   read out  "snapshot JSON"                every snapshot published, where snapshots are
//   forwarded
//
// The end of standard input ends the commands. Every line ends in "\n"; one that arrives ending in
// "\r\n" is read without the "\r".

#include "app/commands/command_table.h"
#include "runtime/coordinator/publishing/window_port.h"

#include <string_view>

namespace kovra::app {

// Writes the line and its "\n" to standard output whole: lines of several threads never mix.
void write_console_line(std::string_view line);

// The snapshot forwarder's window when there is none: each snapshot becomes a "snapshot" line.
class ConsoleWindowPort final : public runtime::WindowPort {
 public:
  void follow_game_window(runtime::WindowFollowState&, const runtime::GameWindowFacts&) override {}
  void restore_main_window() override {}
  void emit_snapshot(const core::Snapshot& snapshot) override;
};

// Runs the commands of standard input one after another through the launcher's table until the
// input ends. A line whose arguments are no JSON is refused with "arguments that do not read as
// JSON".
void run_command_console(const ShellValues& values);

}  // namespace kovra::app
