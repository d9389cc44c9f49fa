#pragma once

// The download helper's own run: this program started with "--workshop-helper", the Steam folder
// and the item ids. It starts Steam's client library, writes "ready", and runs its passes every
// 500 ms until every item is dealt with, the parent closes its input, or Steam stays signed out.

#include <chrono>
#include <memory>
#include <span>
#include <string_view>

#include "platform/os/os_services.h"

namespace kovra::platform {

inline constexpr std::string_view kWorkshopHelperFlag = "--workshop-helper";

// The helper's standard streams and its pause between passes.
class HelperIo {
 public:
  virtual ~HelperIo() = default;
  // Writes the line and a line feed and flushes; write errors are ignored.
  virtual void write_line(std::string_view line) = 0;
  // Whether standard input has ended or can no longer be read.
  [[nodiscard]] virtual bool input_ended() = 0;
  virtual void pause(std::chrono::milliseconds duration) = 0;
};

// The process's own standard streams: a thread reads and discards standard input and notes its
// end.
[[nodiscard]] std::unique_ptr<HelperIo> standard_helper_io();

// Runs the helper with the arguments after "--workshop-helper" and gives its exit code: 0 done,
// 1 input ended, 2 signed out, 3 Steam's client library could not be loaded or started.
[[nodiscard]] int run_workshop_helper(const OsServices& os, std::span<const std::string_view> args,
                                      HelperIo& io);

}  // namespace kovra::platform
