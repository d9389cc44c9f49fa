#pragma once

// The areas of the coordinator state, each reached from the whole without the whole's definition:
// a file that works on some areas includes only their headers, so a field added to one area
// rebuilds only that area's users.

namespace kovra::core {
struct Settings;
}  // namespace kovra::core

namespace kovra::runtime {

struct CoordinatorState;
struct ServerListState;
struct EvaluationState;
struct GameState;
struct SteamState;
struct ModsState;
struct NetworkState;
struct UpdatesState;
struct CommunityState;
struct InstanceDocsState;

[[nodiscard]] core::Settings& settings_area(CoordinatorState& state);
[[nodiscard]] ServerListState& server_list_area(CoordinatorState& state);
[[nodiscard]] EvaluationState& evaluation_area(CoordinatorState& state);
[[nodiscard]] GameState& game_area(CoordinatorState& state);
[[nodiscard]] SteamState& steam_area(CoordinatorState& state);
[[nodiscard]] ModsState& mods_area(CoordinatorState& state);
[[nodiscard]] NetworkState& network_area(CoordinatorState& state);
[[nodiscard]] UpdatesState& updates_area(CoordinatorState& state);
[[nodiscard]] CommunityState& community_area(CoordinatorState& state);
[[nodiscard]] InstanceDocsState& instance_docs_area(CoordinatorState& state);

}  // namespace kovra::runtime
