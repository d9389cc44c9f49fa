/*
 * Compares what the weather, admission and played-time loops work on with the current selection
 * and sign-in. follow_selection runs the two document checks, then passes the effective server's
 * id, or none, to follow_played_target, which updates the played watch.
 */
#include "runtime/coordinator/selection.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/instance_documents.h"

#include <optional>
#include <string>

namespace kovra::runtime {

namespace {

void follow_played_target(Coordinator& coordinator, CoordinatorState& state,
                          const std::optional<std::string>& server_id) {
  auto& watch = state.community.played_watch;
  const auto counter = state.community.sign_in_key.sign_in_counter;
  const bool new_sign_in = !watch.set || watch.counter != counter;
  if (new_sign_in) {
    watch.loaded = false;
    watch.entries.clear();
    watch.next_fetch.reset();
    watch.failure_reported = false;
  }
  // A changed server alone keeps the entries: going from server A to B under counter 3 only asks
  // for a refresh, while counter 4 also clears them.
  if (new_sign_in || watch.server_id != server_id) {
    watch.set = true;
    watch.counter = counter;
    watch.server_id = server_id;
    watch.refresh = true;
    if (!state.game.game_running) {
      coordinator.wake_played.signal();
    }
  }
}

}  // namespace

void follow_selection(Coordinator& coordinator, CoordinatorState& state) {
  check_weather_target(coordinator, state);
  check_admission_target(coordinator, state);
  std::optional<std::string> server_id;
  if (const auto* server = effective_server(state)) {
    server_id = server->id;
  }
  follow_played_target(coordinator, state, server_id);
}

}  // namespace kovra::runtime
