#pragma once

// The automatic update loop's work: check for a newer launcher on its schedule and, when the
// player allows it and nothing stands in the way, install it without asking.

#include "runtime/actions/update_port.h"
#include "runtime/async/clock.h"

#include <asio/awaitable.hpp>

#include <optional>

namespace kovra::runtime {

// The automatic update loop looks at least this often.
inline constexpr auto kAutoUpdateLookPeriod = std::chrono::seconds(30);

// How long the loop waits after a round: until the next check, at most kAutoUpdateLookPeriod; no
// wait when no check is planned or it is due.
[[nodiscard]] async::Clock::duration auto_update_wait(
    async::Clock::time_point now, std::optional<async::Clock::time_point> next_check);

// One round: the check when it is due, then the automatic install when there is a candidate and
// the game does not run. Nothing happens in a build without an updater.
[[nodiscard]] asio::awaitable<void> run_auto_update_round(UpdatePort port);

// The wait after a round, read from the state.
[[nodiscard]] async::Clock::duration auto_update_pause(const UpdatePort& port);

}  // namespace kovra::runtime
