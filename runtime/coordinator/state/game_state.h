#pragma once

// The game's area of the coordinator state: the launch under way and the game's run.

#include "core/snapshot/problem.h"
#include "runtime/coordinator/state/status_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

// The game run the readiness round opened at its first sight of the game. Tasks started for a run
// stop writing to the state once the counter has moved past their number.
struct GameRun {
  std::uint64_t run = 0;
  std::uint64_t started_unix = 0;
  // Noted shortly after the start, so that only what the run itself left counts as its crash:
  // none until noted, or when they could not be listed.
  std::optional<std::vector<std::string>> dumps_before{};
  std::optional<std::vector<std::uint32_t>> process_ids{};
  bool operator==(const GameRun&) const = default;
};

// The launch under way, the game's process and the window it runs behind.
struct GameState {
  std::optional<PendingLaunch> pending_launch;
  std::optional<core::Problem> launch_problem;
  bool game_running = false;
  std::uint64_t game_run_counter = 0;  // raised at each first sight of the game
  std::optional<GameRun> game_run;
  bool window_focused = true;
  // Some readiness round has had a process list: until then nobody knows whether the game runs.
  bool process_list_seen = false;
};

// The loops hold back while the player plays with the window in the background.
[[nodiscard]] bool resting(const GameState& game);

}  // namespace kovra::runtime
