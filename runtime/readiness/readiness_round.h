#pragma once

// One round of the readiness loop: reloads the server list, lists the running processes once,
// keeps the game run and the launch watch, starts the watchers of a run, builds the readiness
// record (a short form while the game runs, else through the evaluation), stores it while it is
// current and starts the follow-ups (the automatic mods request, the Steam restart for mods).

#include "runtime/coordinator/coordinator_state.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

class Coordinator;

// What the round's process list changed about the game run.
struct GameRunStep {
  std::optional<std::uint64_t> first_sight;  // the game was first seen: the new run's number
  std::optional<GameRun> ended;              // the game has gone: the run taken out
};

// Under the state lock: the game run, `game_running`, `steam_running` and the flags the other
// loops wait for, from the round's process list (none: a round without a list changes nothing).
// Gives the wake signals it owes directly.
[[nodiscard]] GameRunStep step_game_run(Coordinator& coordinator, CoordinatorState& state,
                                        const std::optional<std::vector<std::string>>& processes,
                                        std::uint64_t unix_now);

// The record of a round without a server: the list's problem, NO_SERVERS without one, and a
// launcher update when the catalog is in a format this build does not read.
[[nodiscard]] core::Readiness no_server_record(const std::optional<core::ConfigError>& error);

// The round; reports nothing.
asio::awaitable<void> run_readiness_round(std::shared_ptr<Coordinator> coordinator);

}  // namespace kovra::runtime
