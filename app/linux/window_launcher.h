#pragma once

namespace kovra::app {

// The launcher window program: one launcher per user (a second start brings the first one's window
// forward and ends), the window "main" with the page, and setup. Returns the exit code: 0 after
// "quit" or when the window was closed, 101 when the window or setup could not start.
[[nodiscard]] int run_window_launcher(const char* program);

}  // namespace kovra::app
