#pragma once

// Clocks that tests move by hand. Sleeps on the manual clock end only when the test moves time to
// or past their deadline; nothing depends on real time.

#include "platform/base/clock.h"
#include "runtime/async/clock.h"
#include "runtime/async/wait_queue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace kovra::test {

class ManualClock final : public runtime::async::Clock {
 public:
  ManualClock();

  [[nodiscard]] time_point now() const override;
  asio::awaitable<void> sleep_until(time_point deadline) override;

  // Moves time forward to `t` (never back) and releases every sleep due by then, earliest first.
  void advance_to(time_point t);
  void advance(duration d) { advance_to(now() + d); }

  // The earliest deadline of a pending sleep.
  [[nodiscard]] std::optional<time_point> next_deadline() const;
  // Sleeps pending now, and sleeps ever asked for.
  [[nodiscard]] std::size_t sleepers() const;
  [[nodiscard]] std::size_t sleeps_started() const;

  // The instant the clock started at; tests express times relative to it.
  [[nodiscard]] time_point start() const { return start_; }
  [[nodiscard]] duration elapsed() const { return now() - start_; }

 private:
  struct State {
    runtime::async::detail::WaitQueue queue;
    time_point now KOVRA_GUARDED_BY(queue.mutex);
    std::size_t sleeps_started KOVRA_GUARDED_BY(queue.mutex) = 0;
  };
  std::shared_ptr<State> state_;
  time_point start_;
};

// Readable from any thread, like the system clock (the log writer stamps lines with it).
class ManualWallClock final : public platform::WallClock {
 public:
  explicit ManualWallClock(std::chrono::system_clock::time_point now = {})
      : now_(now.time_since_epoch().count()) {}
  [[nodiscard]] std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(now_.load()));
  }
  void set(std::chrono::system_clock::time_point now) {
    now_.store(now.time_since_epoch().count());
  }
  void set_unix_seconds(std::int64_t seconds) {
    set(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
  }

 private:
  std::atomic<std::chrono::system_clock::rep> now_;
};

}  // namespace kovra::test
