#pragma once

// The first moments of a version that an install has just started. The old version starts it and
// then ends; until it has ended it still holds the single-instance guard, and on Windows its own
// program file, left aside under the kept name. So the new version is told the old process's id,
// waits for that process to end before it takes the guard (instead of handing over to a launcher
// that is on its way out), and then removes the file the old one left aside.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::app {

inline constexpr std::string_view kAfterUpdateSwitch = "--after-update";
// How long a new version waits for the old one before it goes on as an ordinary start.
inline constexpr std::chrono::seconds kOldVersionLimit{30};

using ProcessId = std::uint32_t;

// The arguments an install starts the new version with: the switch and the old process's id.
[[nodiscard]] std::vector<std::string> after_update_arguments(ProcessId old_process);

// The old process's id when the command line (the program path first) is exactly the program,
// the switch and a process id in decimal digits (no sign, no leading zero, not 0); none for any
// other command line.
[[nodiscard]] std::optional<ProcessId> updated_from(std::span<const std::string_view> args);

// Waits until the process has ended, at most `limit`: true once it has ended (an id that names no
// process has ended), false while it still runs at the limit; a failure text when the process
// cannot be watched.
[[nodiscard]] std::expected<bool, std::string> wait_for_process_end(
    ProcessId process, std::chrono::milliseconds limit);

// Whether `name` is a name an install gives the old program it keeps aside:
// "." + the program's file name + ".old-" + 16 lower-case hexadecimal digits, the program's name
// compared as the system compares file names (without case on Windows).
[[nodiscard]] bool is_left_aside_name(std::string_view name, std::string_view program_name);

// Removes the files beside `program` whose names are left-aside names of it; nothing else, not
// even a folder or a link of such a name. One text for each that could not be removed.
[[nodiscard]] std::vector<std::string> remove_left_aside(const std::filesystem::path& program);

// For a command line that `updated_from` reads: waits for the old process to end (at most
// `limit`), then removes the old program's files left beside `program` (none when it is empty:
// the running program is unknown). Every failure goes to `log` as a line and none is fatal: the
// start goes on to take the guard as any start does. Does nothing for any other command line.
void settle_after_update(std::span<const std::string_view> args,
                         const std::filesystem::path& program,
                         const std::function<void(std::string_view)>& log,
                         std::chrono::milliseconds limit = kOldVersionLimit);

// The entry's form, before the guard exists: the running program's files, and the lines in the
// launcher's log of the data folder named `app_id`.
void settle_after_update(std::span<const std::string_view> args, std::string_view app_id);

// Every start's form, once this process holds the single-instance guard (so no install of another
// launcher is under way): removes the old program's files left beside the running program, which
// the start after the update could not remove (a scanner held one), with the lines in the
// launcher's log of the data folder named `app_id`.
void remove_kept_programs(std::string_view app_id);

// The file this process runs (platform::running_program_file).
[[nodiscard]] std::expected<std::filesystem::path, std::string> running_program();

}  // namespace kovra::app
