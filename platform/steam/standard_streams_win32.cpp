#include <windows.h>

#include <algorithm>

#include "platform/steam/standard_streams.h"

namespace kovra::platform {

// Windows raises no signal for a pipe whose reader is gone: the write fails with
// ERROR_NO_DATA or ERROR_BROKEN_PIPE.
void keep_process_on_broken_pipe() {}

std::size_t read_standard_input(std::span<char> buffer) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE)
    return 0;
  DWORD got = 0;
  const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
  // A pipe whose writer closed fails with ERROR_BROKEN_PIPE; a file ends with a read of nothing.
  return ::ReadFile(input, buffer.data(), size, &got, nullptr) != FALSE ? got : 0;
}

void write_standard_output(std::string_view bytes) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE)
    return;
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    if (::WriteFile(output, bytes.data(), size, &wrote, nullptr) == FALSE || wrote == 0)
      return;
    bytes.remove_prefix(wrote);
  }
}

}  // namespace kovra::platform
