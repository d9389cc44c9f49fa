#pragma once

#include <sys/types.h>

#include <functional>

namespace kovra::test {

#ifndef _WIN32
// Runs `body` in a forked child and waits for it. Gives the child's exit code (the body's result),
// or 128 plus the number of the signal that ended it. The child leaves with _exit, so nothing of
// the test program runs twice.
[[nodiscard]] int run_in_child(const std::function<int()>& body);
#endif

// The id of a process that has ended and been reaped (so nothing answers to it for now).
[[nodiscard]] pid_t dead_process_id();

// While alive, the calling thread is subject to file permissions even when it runs as root: the
// capabilities that override them are set aside and given back at the end. (Windows has no such
// override for a program that does not ask for backup rights: nothing to set aside.)
class WithoutFileAccessOverride {
 public:
  WithoutFileAccessOverride();
  WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
  WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;
  ~WithoutFileAccessOverride();

 private:
  [[maybe_unused]] bool changed_ = false;  // unused on Windows
};

}  // namespace kovra::test
