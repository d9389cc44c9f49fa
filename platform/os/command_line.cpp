#include "platform/os/command_line.h"

#include "platform/base/path_text.h"

namespace kovra::platform {

namespace {

bool needs_quotes(std::string_view arg) {
  return arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

}  // namespace

void append_windows_argument(std::string& out, std::string_view arg) {
  if (!needs_quotes(arg)) {
    out.append(arg);
    return;
  }
  out.push_back('"');
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(2 * backslashes + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, '\\');
  out.push_back('"');
}

std::string windows_command_line(const Command& command) {
  const std::string program = path_text(command.program);
  std::string out;
  if (program.empty() || program.find_first_of(" \t") != std::string::npos) {
    out.push_back('"');
    out.append(program);
    out.push_back('"');
  } else {
    out.append(program);
  }
  for (const auto& arg : command.args) {
    out.push_back(' ');
    append_windows_argument(out, arg);
  }
  return out;
}

}  // namespace kovra::platform
