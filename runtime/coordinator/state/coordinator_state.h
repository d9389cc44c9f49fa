#pragma once

// All mutable state of the coordinator: one record behind the coordinator's state lock, reached
// only through Coordinator::with_state, each area in a header of its own (state_areas.h).

#include "core/records/settings.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/publish_memory.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/coordinator/state/updates_state.h"

#include <cstdint>

namespace kovra::runtime {

struct CoordinatorState {
  std::uint64_t seq = 0;  // of the last published snapshot
  core::Settings settings;

  ServerListState server_list;
  EvaluationState evaluation;
  GameState game;
  SteamState steam;
  ModsState mods;
  NetworkState network;
  UpdatesState updates;
  CommunityState community;
  InstanceDocsState instance_docs;
  // Where the log writer's lines go while the data folder's log cannot take them (its place).
  std::optional<std::string> log_elsewhere;
  bool log_lost = false;

  PublishMemory publish_memory;
};

// The entry whose id the settings choose, else the first entry, else none.
[[nodiscard]] const core::Server* effective_server(const CoordinatorState& state);

// The loops hold back while the player plays with the window in the background.
[[nodiscard]] bool resting(const CoordinatorState& state);

}  // namespace kovra::runtime
