#pragma once

// The played-time loop's round: the time played on each server, from the community site, fetched
// when something forced it or a failure's retry time came; it also keeps checking that the site
// still accepts the sign-in key.

#include "runtime/async/clock.h"
#include "runtime/community/account_port.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>

namespace kovra::runtime {

inline constexpr std::uint64_t kPlayedAnswerLimit = 65536;

// One round: when the next round should come; none for the idle look.
[[nodiscard]] asio::awaitable<std::optional<async::Clock::time_point>> played_round(
    AccountPort port);

}  // namespace kovra::runtime
