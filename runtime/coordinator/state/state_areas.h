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

[[nodiscard]] const core::Settings& settings_area(const CoordinatorState& state);
[[nodiscard]] const ServerListState& server_list_area(const CoordinatorState& state);
[[nodiscard]] const EvaluationState& evaluation_area(const CoordinatorState& state);
[[nodiscard]] const GameState& game_area(const CoordinatorState& state);
[[nodiscard]] const SteamState& steam_area(const CoordinatorState& state);
[[nodiscard]] const ModsState& mods_area(const CoordinatorState& state);
[[nodiscard]] const NetworkState& network_area(const CoordinatorState& state);
[[nodiscard]] const UpdatesState& updates_area(const CoordinatorState& state);
[[nodiscard]] const CommunityState& community_area(const CoordinatorState& state);
[[nodiscard]] const InstanceDocsState& instance_docs_area(const CoordinatorState& state);

}  // namespace kovra::runtime
