#pragma once

// Threads nobody joins: a look-up left to finish after its deadline, a reader of a child's output,
// the log's writer, a box that may never close.

#include <functional>

namespace kovra::platform {

// Runs `body` on a new thread that nobody joins. The thread is detached from its start, never once
// it runs: with MinGW's POSIX threads a thread detached after it ended hands its record on to the
// next thread started while its own end is still running, and that end then takes the new
// thread's record (the new thread never runs, runs another's body, or reads freed memory).
// Throws std::system_error when no thread can be started, as std::thread does; `body` is then
// dropped unrun. An exception leaving `body` ends the process, as it would on a std::thread.
void start_detached_thread(std::move_only_function<void()> body);

}  // namespace kovra::platform
