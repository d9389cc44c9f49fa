#pragma once

#include <functional>

#include "platform/storage/files.h"

namespace kovra::test {

// The system's file calls, except that call number `step` (from 0; flushes, renames, links and
// removals all count) kills the process instead of being made.
[[nodiscard]] platform::FileCalls file_calls_killed_at(int step);

// Runs `save` in a child process that is killed at its first file call, then in one killed at its
// second, and so on, until a run ends without reaching the kill. Before each run `prepare` sets
// the files up; after it `check` looks at what the run left (`finished` is true for the last,
// whole run). Gives the number of file calls of a whole run.
int for_each_kill_point(const std::function<void()>& prepare, const std::function<bool()>& save,
                        const std::function<void(int step, bool finished)>& check);

}  // namespace kovra::test
