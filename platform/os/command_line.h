#pragma once

#include <string>
#include <string_view>

#include "platform/os/os_services.h"

namespace kovra::platform {

// One argument quoted so that Windows' command-line splitting (CommandLineToArgvW and the C
// runtime) gives it back unchanged: bare when it is non-empty and holds no blank or double quote;
// otherwise in double quotes, each quote preceded by a backslash and every run of backslashes
// before a quote or the closing quote doubled.
void append_windows_argument(std::string& out, std::string_view arg);

// The whole command line of a start on Windows: the program path (quoted when it holds a blank; a
// program path never holds a double quote) and every argument after one space.
[[nodiscard]] std::string windows_command_line(const Command& command);

}  // namespace kovra::platform
