#pragma once

// What follows the selection: the selected server (the settings' choice among the listed servers),
// the signed-in account and whether the player plays with the window in the background decide
// which documents the weather and admission loops read and which played list is kept. Whoever
// changes one of those calls follow_selection in the same section of the state lock.

#include "runtime/async/wake_signal.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/state_areas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

class Coordinator;
struct CoordinatorConfig;
struct PlayedWatch;
struct SignInRecord;

// The areas the selection's followers read, and the played-time watch they keep.
struct SelectionAreas {
  const core::Settings& settings;
  const ServerListState& server_list;
  const GameState& game;
  const InstanceDocsState& instance_docs;
  const SignInRecord& sign_in_key;
  PlayedWatch& played_watch;
  static SelectionAreas of(CoordinatorState& s);
};

// The loops that follow the selection, and the data host their documents come from.
struct SelectionFollowers {
  const CoordinatorConfig& config;
  async::WakeSignal weather;
  async::WakeSignal admission;
  async::WakeSignal played;
};
[[nodiscard]] SelectionFollowers selection_followers(Coordinator& coordinator);

// Wakes the weather and admission loops when the selected server's documents are not the ones they
// last worked on (nothing while the game runs with the window in the background), and keeps the
// played-time watch on the pair (sign-in counter, selected server): a new sign-in forgets the list
// fetched with the old key, and either change asks the played-time loop for a fresh one. The caller
// holds the state lock.
void follow_selection(SelectionFollowers followers, const SelectionAreas& areas);

// Wake the weather, respectively the admission loop when the selected server's documents are not
// the ones it last worked on; nothing while the game runs with the window in the background. The
// caller holds the state lock.
void check_weather_target(SelectionFollowers followers, const SelectionAreas& areas);
void check_admission_target(SelectionFollowers followers, const SelectionAreas& areas);

// What the readiness round's process list changed about the game run.
struct GameRunStep {
  std::optional<std::uint64_t> first_sight;  // the game was first seen: the new run's number
  std::optional<GameRun> ended;              // the game has gone: the run taken out
};

// The game run, `game_running`, `steam_running` and the flags the other loops wait for, from the
// readiness round's process list (none: a round without a list changes nothing), with the
// selection's followers when the game comes or goes. Gives the wake signals it owes directly. The
// caller holds the state lock.
[[nodiscard]] GameRunStep step_game_run(Coordinator& coordinator, CoordinatorState& state,
                                        const std::optional<std::vector<std::string>>& processes,
                                        std::uint64_t unix_now);

}  // namespace kovra::runtime
