#pragma once

// What the window asks of the launcher behind it. Setup makes it once the coordinator exists;
// before that the window takes no command (none can arrive: the page loads after setup).

#include "app/commands/command_call.h"
#include "app/commands/cover_scheme.h"

#include <functional>
#include <string>

namespace kovra::app {

class LauncherHooks {
 public:
  virtual ~LauncherHooks() = default;
  // Answers `cmd` through `responder`, from any thread: ok with the answer's JSON text, or not ok
  // with the error's JSON text (a problem record or a text).
  virtual void invoke(const std::string& cmd, CommandArgs args, Responder responder) = 0;
  // Answers a request of the `cover` scheme for `path`, later and from any thread, exactly once.
  virtual void serve_cover(std::string path, CoverRespond respond) = 0;
  // The main window gained or lost the focus.
  virtual void window_focus_changed(bool focused) = 0;
};

}  // namespace kovra::app
