#pragma once

// The download helper's own run: this program started with "--workshop-helper", the Steam folder
// and the item ids. It starts Steam's client library, writes "ready", and runs its passes every
// 500 ms until every item is dealt with, the parent closes its input, or Steam stays signed out.

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "platform/os/os_services.h"

namespace kovra::platform {

inline constexpr std::string_view kWorkshopHelperFlag = "--workshop-helper";

// The exit code of a helper that could not start its input watcher: without it the parent could
// never stop the helper, so it ends before Steam is touched, outside the codes of a run.
inline constexpr int kHelperWatcherExit = 4;

// The helper's standard streams and its pause between passes.
class HelperIo {
 public:
  virtual ~HelperIo() = default;
  // Starts watching standard input for its end; false when the watcher cannot run.
  [[nodiscard]] virtual bool start_input_watch() = 0;
  // Writes the line and a line feed and flushes; write errors are ignored.
  virtual void write_line(std::string_view line) = 0;
  // Whether standard input has ended or can no longer be read.
  [[nodiscard]] virtual bool input_ended() = 0;
  virtual void pause(std::chrono::milliseconds duration) = 0;
};

// Starts `body` on a thread of its own that is never joined; false when no thread can be made.
using WatchStarter = std::function<bool(std::function<void()> body)>;

// The process's own standard streams: a thread reads and discards standard input and notes its
// end. A parent that is gone makes writes fail instead of ending the process by a signal.
[[nodiscard]] std::unique_ptr<HelperIo> standard_helper_io(WatchStarter start = {});

// Runs the helper with the arguments after "--workshop-helper" and gives its exit code: 0 done,
// 1 input ended, 2 signed out, 3 Steam's client library could not be loaded or started, 4 the
// input watcher could not start. An id given twice is tracked once, in the place of its first.
[[nodiscard]] int run_workshop_helper(const OsServices& os, std::span<const std::string_view> args,
                                      HelperIo& io);

}  // namespace kovra::platform
