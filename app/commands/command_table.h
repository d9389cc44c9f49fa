#pragma once

// The page's 47 commands: each name with how it runs, the values the shell supplies, the argument
// keys in decode order with their kinds, and its body. The dispatcher matches a call's name, runs
// the six inline commands before it returns and every other one as a task of its own on the
// coordinator's runtime; each call is answered exactly once. Calls of the commands that change one
// record (a setting, the relay's hosts lines, the sign-in key) take effect in the order they were
// made. The names and argument keys stand in page_commands.json too, which the page's typed list of
// commands is held to.

#include "app/commands/command_args.h"
#include "app/commands/command_call.h"
#include "core/records/settings.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::runtime {
class Coordinator;
}

namespace kovra::app {

// What the window offers the commands (the key `app`): the tray's language.
class ShellHandle {
 public:
  virtual ~ShellHandle() = default;
  // Relabels the tray's menu; does nothing without a tray.
  virtual void set_tray_language(core::Language language) = 0;
};

// The native voice back end's state (the key `state`): this build has no back end, so it is empty.
struct VoiceNativeState {};

// The values the shell supplies; the page never sends them and their keys are never read from the
// call's arguments.
struct ShellValues {
  std::shared_ptr<runtime::Coordinator> c;
  std::shared_ptr<ShellHandle> app;
  std::shared_ptr<VoiceNativeState> state;
  // Where command tasks run: the coordinator's runtime.
  asio::any_io_executor tasks;
};

// Which shell values a command takes.
enum Supplied : std::uint8_t {
  kNone = 0,
  kCoordinator = 1,
  kApp = 2,
  kVoiceState = 4,
};

enum class Runs : std::uint8_t { Inline, Task };

using InlineBody = std::function<CommandAnswer(const ShellValues&, const DecodedArgs&)>;
using TaskBody = std::function<asio::awaitable<CommandAnswer>(ShellValues, DecodedArgs)>;

struct CommandSpec {
  std::string_view name;
  Runs runs = Runs::Task;
  std::uint8_t supplied = kNone;
  std::vector<ArgSpec> args;
  InlineBody inline_body;  // for Runs::Inline
  TaskBody task_body;      // for Runs::Task
  // For a task that changes a record: the record's call line, shared by every command that changes
  // it. The calls in one line run their bodies one after another, in the order they were called.
  // Empty: the calls run as they start.
  std::string_view call_line;
};

using CommandTable = std::vector<CommandSpec>;

// The launcher's table, with the real bodies.
[[nodiscard]] const CommandTable& launcher_commands();

// "Command " + name + " not found", the name as it came when it shows as itself in at most 64
// characters; else its first 64 characters in the debug quoting, with "…" after a cut.
[[nodiscard]] std::string not_found_text(std::string_view name);

enum class Dispatched : std::uint8_t { Handled, NotFound };

// Matches `name` exactly. Not found: the responder is left to the caller (see invoke_command).
// Found: the call is answered through `responder`, before the return for an inline command and
// later, from the task, for every other one.
Dispatched dispatch(const CommandTable& table, const ShellValues& values, std::string_view name,
                    CommandArgs args, Responder& responder);

// dispatch, and a not-found name refused with not_found_text.
void invoke_command(const CommandTable& table, const ShellValues& values, std::string_view name,
                    CommandArgs args, Responder responder);

}  // namespace kovra::app
