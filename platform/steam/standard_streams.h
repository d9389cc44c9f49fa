#pragma once

// The process's standard input and output as the download helper uses them
// (standard_streams_linux.cpp, standard_streams_win32.cpp).

#include <cstddef>
#include <span>
#include <string_view>

namespace kovra::platform {

// After this a parent that went away makes writes fail instead of ending the process by a signal.
void keep_process_on_broken_pipe();

// Reads some bytes of standard input into the buffer: their count, 0 at its end or when it cannot
// be read.
[[nodiscard]] std::size_t read_standard_input(std::span<char> buffer);

// Writes every byte to standard output, stopping quietly at the first failure.
void write_standard_output(std::string_view bytes);

}  // namespace kovra::platform
