#pragma once

// Starts a task that runs on its own (a command body, a watcher, the snapshot forwarder). The start
// is posted: nothing of the task runs inside the caller, which may hold a plain lock. co_spawn
// alone would run the task's first steps inline when called on the task's own executor.
//
// Exceptions never cross a layer, so whatever escapes such a task is a fault. Nobody awaits the
// task to hear of it: the fault is written down, under the task's name, every time.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace kovra::runtime::async {

// Where a fault's line goes (the launcher's log).
using FaultLog = std::function<void(std::string_view line)>;

// Writes "<name>: ended by a fault: <what>" (without ": <what>" for something that is no
// std::exception) to `log`, or to standard error when `log` is empty, so that no fault goes
// unwritten.
void log_fault(const FaultLog& log, std::string_view name, const std::exception_ptr& error);

// Runs `task` on a strand of `ex`: its steps, and those of the children it starts, never run side
// by side, whatever threads run `ex`. A fault is logged with `name` (log_fault); then
// `after_fault`, when given, undoes what the task would have undone on its way out.
void spawn(const asio::any_io_executor& ex, asio::awaitable<void> task, std::string name,
           FaultLog log, std::function<void()> after_fault = {});

}  // namespace kovra::runtime::async
