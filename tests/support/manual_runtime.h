#pragma once

// One thread, a manual clock and a manual pool: tests start coroutines, move time and run jobs by
// hand, and every step is deterministic.

#include "runtime/async/async_env.h"
#include "tests/support/manual_clock.h"
#include "tests/support/manual_pool.h"

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <exception>
#include <memory>
#include <optional>

namespace kovra::test {

// The result of a coroutine started by ManualRuntime::start, once it has ended.
template <class T>
struct Finished {
  std::optional<T> value;
  ManualClock::duration at{};  // clock time elapsed since the clock's start when it ended
  [[nodiscard]] bool done() const { return value.has_value(); }
};

class ManualRuntime {
 public:
  // Declared first, so it is destroyed last: everything below may hold handlers for it.
  asio::io_context io;
  ManualClock clock;
  ManualWallClock wall;
  ManualPool pool;
  using clock_type = ManualClock;

  [[nodiscard]] runtime::async::AsyncEnv env() { return {clock, wall, pool}; }

  // Runs every ready handler, including those they make ready, until none is left.
  std::size_t drain();

  // Moves time forward by `d`, stopping at every sleep deadline on the way so that each wakes at
  // its own instant, and drains after each step.
  void advance(ManualClock::duration d);

  // Starts a coroutine on the io context (nothing runs until the next drain). An exception it
  // throws leaves the next drain.
  template <class T>
  std::shared_ptr<Finished<T>> start(asio::awaitable<T> op) {
    auto result = std::make_shared<Finished<T>>();
    asio::co_spawn(io, record(std::move(op), result, &clock), [](std::exception_ptr e) {
      if (e) {
        std::rethrow_exception(e);
      }
    });
    return result;
  }

 private:
  template <class T>
  static asio::awaitable<void> record(asio::awaitable<T> op, std::shared_ptr<Finished<T>> result,
                                      ManualClock* clock) {
    auto value = co_await std::move(op);
    result->at = clock->elapsed();
    result->value.emplace(std::move(value));
  }
};

}  // namespace kovra::test
