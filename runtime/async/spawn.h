#pragma once

// Starts a task that runs on its own (a command body, the snapshot forwarder). The start is posted:
// nothing of the task runs inside the caller, which may hold a plain lock. co_spawn alone would run
// the task's first steps inline when called on the task's own executor.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <exception>
#include <functional>

namespace kovra::runtime::async {

// `on_exception` receives what escapes the task; exceptions never cross a layer, so this is a
// fault to log, not a result.
void spawn(const asio::any_io_executor& ex, asio::awaitable<void> task,
           std::function<void(std::exception_ptr)> on_exception);

}  // namespace kovra::runtime::async
