#include "runtime/async/spawn.h"

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include <fmt/format.h>

#include <cstdio>

namespace kovra::runtime::async {

namespace {

std::string fault_line(std::string_view name, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fmt::format("{}: ended by a fault: {}", name, e.what());
  } catch (...) {
    return fmt::format("{}: ended by a fault", name);
  }
}

}  // namespace

void log_fault(const FaultLog& log, std::string_view name, const std::exception_ptr& error) {
  const std::string line = fault_line(name, error);
  if (log) {
    log(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void spawn(const asio::any_io_executor& ex, asio::awaitable<void> task, std::string name,
           FaultLog log, std::function<void()> after_fault) {
  auto on_end = [name = std::move(name), log = std::move(log),
                 after_fault = std::move(after_fault)](const std::exception_ptr& error) {
    if (!error) {
      return;
    }
    log_fault(log, name, error);
    if (after_fault) {
      after_fault();
    }
  };
  // The task and the children it starts share a strand of their own: a race cancels its losers
  // through Asio's cancellation, which must not run beside the cancelled side on another of the
  // executor's threads (a child stopped on one thread while it starts on another throws out of
  // Asio's own start and ends the process).
  asio::any_io_executor strand = asio::make_strand(ex);
  asio::post(strand, [strand, task = std::move(task), on_end = std::move(on_end)]() mutable {
    asio::co_spawn(strand, std::move(task), std::move(on_end));
  });
}

}  // namespace kovra::runtime::async
