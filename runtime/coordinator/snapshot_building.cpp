#include "runtime/coordinator/snapshot_building.h"

#include "runtime/coordinator/coordinator_state.h"

namespace kovra::runtime {

core::Snapshot build_snapshot(const CoordinatorState& state,
                              const std::optional<std::string>& /*relay_address*/,
                              Duration /*uptime*/) {
  core::Snapshot snapshot;
  snapshot.seq = state.seq;
  auto& body = snapshot.body;
  body.launcher.version = state.launcher_version;
  body.launcher.self_update = state.self_update;
  body.launcher.battleye_relay_active = state.battleye_relay_active;
  body.launcher.battleye_relay_managed = state.battleye_relay_managed;
  body.settings = state.settings;
  body.config_error = state.config_error;
  body.catalog_problem = state.catalog_problem;
  body.readiness = state.readiness;
  body.launch_problem = state.launch_problem;
  body.game_running = state.game_running;
  body.resting = resting(state);
  body.launching = state.pending_launch.has_value();
  body.sign_in.available = state.sign_in_key.sign_in_available;
  body.sign_in.state =
      state.sign_in_key.key ? core::SignInState::SignedIn : core::SignInState::SignedOut;
  body.sign_in.problem = state.sign_in_key.sign_in_problem;
  return snapshot;
}

}  // namespace kovra::runtime
