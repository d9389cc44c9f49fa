/*
 * Hands out references to single areas of the coordinator's one state record. Nothing is copied
 * and no lock is taken here, so a caller needs to hold the state lock for as long as it uses the
 * reference, which means not keeping it beyond the with_state callback that supplied the record. A
 * write through a mutable reference changes the shared record at once and is seen by the next
 * holder of the lock.
 */
#include "runtime/coordinator/state/coordinator_state.h"

namespace kovra::runtime {

core::Settings& settings_area(CoordinatorState& state) {
  return state.settings;
}

ServerListState& server_list_area(CoordinatorState& state) {
  return state.server_list;
}

EvaluationState& evaluation_area(CoordinatorState& state) {
  return state.evaluation;
}

GameState& game_area(CoordinatorState& state) {
  return state.game;
}

SteamState& steam_area(CoordinatorState& state) {
  return state.steam;
}

ModsState& mods_area(CoordinatorState& state) {
  return state.mods;
}

NetworkState& network_area(CoordinatorState& state) {
  return state.network;
}

UpdatesState& updates_area(CoordinatorState& state) {
  return state.updates;
}

CommunityState& community_area(CoordinatorState& state) {
  return state.community;
}

InstanceDocsState& instance_docs_area(CoordinatorState& state) {
  return state.instance_docs;
}

// Overload resolution picks these versions when the record is const, so code that was given a
// read-only state cannot reach a writable area through them.
const core::Settings& settings_area(const CoordinatorState& state) {
  return state.settings;
}

const ServerListState& server_list_area(const CoordinatorState& state) {
  return state.server_list;
}

const EvaluationState& evaluation_area(const CoordinatorState& state) {
  return state.evaluation;
}

const GameState& game_area(const CoordinatorState& state) {
  return state.game;
}

const SteamState& steam_area(const CoordinatorState& state) {
  return state.steam;
}

const ModsState& mods_area(const CoordinatorState& state) {
  return state.mods;
}

const NetworkState& network_area(const CoordinatorState& state) {
  return state.network;
}

const UpdatesState& updates_area(const CoordinatorState& state) {
  return state.updates;
}

const CommunityState& community_area(const CoordinatorState& state) {
  return state.community;
}

const InstanceDocsState& instance_docs_area(const CoordinatorState& state) {
  return state.instance_docs;
}

}  // namespace kovra::runtime
