#pragma once

// The watch over a launch the play flow started: the readiness round's process lists decide
// whether the game came up, and each launch ends with one outcome (started, failed with a problem,
// or not seen through). The watch has no loop of its own; each round takes one step.

#include "core/snapshot/problem.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/launch_journal.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::runtime {

struct CoordinatorConfig;
struct CoordinatorState;
struct GameState;

inline constexpr std::string_view kGameReappearedLine =
    "game appeared after the launch was reported failed";
inline constexpr std::string_view kGameStartedLine = "game started";
inline constexpr std::string_view kOutcomeUnknownLine =
    "launch outcome unknown: the game was not seen through";

// Whether a launch problem says that the last launch failed (the game turning up later withdraws
// it).
[[nodiscard]] bool reports_failed_launch(const core::Problem& problem);

// What one step left for the round to do once the state lock is released.
struct LaunchWatchStep {
  bool reappeared = false;                     // the game turned up after a reported failure
  std::optional<std::string> line;             // an outcome was settled: its line
  std::optional<std::uint64_t> journal_stamp;  // the settled launch's journal, to remove
  bool operator==(const LaunchWatchStep&) const = default;
};

// The step under the state lock, right after the round has set `game_running`. `processes` is
// the round's list, none when it has none.
[[nodiscard]] LaunchWatchStep step_launch_watch(
    GameState& game, const CoordinatorConfig& config,
    const std::optional<std::vector<std::string>>& processes, async::Clock::time_point now);
[[nodiscard]] LaunchWatchStep step_launch_watch(
    CoordinatorState& state, const CoordinatorConfig& config,
    const std::optional<std::vector<std::string>>& processes, async::Clock::time_point now);

// After the round's watchers: logs the settled outcome's line and removes its journal.
asio::awaitable<void> finish_launch_watch_step(LaunchJournalPort port, LaunchWatchStep step);

}  // namespace kovra::runtime
