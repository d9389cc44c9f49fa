#pragma once

// Runs a command body on the coordinator fixture to its end: ready handlers first, then one held
// pool job at a time, then (when neither is left) a bounded wait for a completion that arrives
// from a thread of its own (an HTTP request). Jobs the body leaves behind stay held.

#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>
#include <asio/executor_work_guard.hpp>

#include <chrono>
#include <expected>
#include <string>
#include <utility>

namespace kovra::test {

template <class Done>
void drive_until(CoordinatorFixture& f, Done done) {
  for (int step = 0; step < 400 && !done(); ++step) {
    f.rt.drain();
    if (done() || f.rt.pool.run_next()) {
      continue;
    }
    f.rt.io.restart();
    const auto guard = asio::make_work_guard(f.rt.io);
    (void)f.rt.io.run_one_for(std::chrono::seconds(10));
  }
}

template <class T>
void drive_to_end(CoordinatorFixture& f, const Finished<T>& run) {
  drive_until(f, [&run] { return run.done(); });
  ASSERT_TRUE(run.done());
}

// Every program start fails with `text`.
inline void starts_fail(CoordinatorFixture& f, std::string text) {
  f.os.programs->on_spawn =
      [text = std::move(text)](
          const platform::Command&) -> std::expected<void, platform::PlatformError> {
    return std::unexpected(platform::PlatformError::other(text));
  };
}

// Starts `body` and drives it to its end.
template <class T>
T run_to_end(CoordinatorFixture& f, asio::awaitable<T> body) {
  auto run = f.rt.start(std::move(body));
  drive_to_end(f, *run);
  return run->done() ? std::move(*run->value) : T{};
}

}  // namespace kovra::test
