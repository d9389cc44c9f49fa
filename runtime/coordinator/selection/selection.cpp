/*
 * Keeps the background loops in step with the selected server, the signed-in account and the
 * running game. step_game_run turns each process list into a game start or end and then calls
 * follow_selection, which compares the wanted documents and played list with those recorded in the
 * state and signals the loops that are behind. Everything works on the shared coordinator state,
 * so it runs under the state lock.
 */
#include "runtime/coordinator/selection/selection.h"

#include "core/records/settings.h"
#include "platform/steam/steam_client.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"

#include <optional>
#include <string>
#include <utility>

namespace kovra::runtime {

SelectionAreas SelectionAreas::of(CoordinatorState& s) {
  auto& community = community_area(s);
  return {.settings = settings_area(s),
          .server_list = server_list_area(s),
          .game = game_area(s),
          .instance_docs = instance_docs_area(s),
          .sign_in_key = community.sign_in_key,
          .played_watch = community.played_watch};
}

SelectionFollowers selection_followers(Coordinator& coordinator) {
  return {.config = coordinator.config,
          .weather = coordinator.wake_weather,
          .admission = coordinator.wake_admission,
          .played = coordinator.wake_played};
}

namespace {

void follow_played_target(SelectionFollowers& followers, const SelectionAreas& a,
                          const std::optional<std::string>& server_id) {
  // The const on `a` does not reach the watch: these writes land in the coordinator state itself.
  auto& watch = a.played_watch;
  const auto counter = a.sign_in_key.sign_in_counter;
  // An unset watch counts as a new sign-in, so the first call always fills it in, even when no
  // server is selected.
  const bool new_sign_in = !watch.set || watch.counter != counter;
  if (new_sign_in) {
    watch.loaded = false;
    watch.entries.clear();
    watch.next_fetch.reset();
    watch.failure_reported = false;
  }
  if (new_sign_in || watch.server_id != server_id) {
    watch.set = true;
    watch.counter = counter;
    watch.server_id = server_id;
    watch.refresh = true;
    // During a game the refresh mark is set without a signal; step_game_run signals the loop once
    // the game is gone.
    if (!a.game.game_running) {
      followers.played.signal();
    }
  }
}

}  // namespace

void check_weather_target(SelectionFollowers followers, const SelectionAreas& a) {
  // A change passed over here is not lost: the comparison is with the loop's recorded target, so a
  // later follow_selection call still finds the difference.
  if (resting(a.game)) {
    return;
  }
  // The target is only compared, not updated, here. An empty result against a recorded target also
  // differs, so losing the selection signals the loop too.
  if (showcase_url(followers.config, a.server_list, a.settings) != a.instance_docs.weather_target) {
    followers.weather.signal();
  }
}

void check_admission_target(SelectionFollowers followers, const SelectionAreas& a) {
  if (resting(a.game)) {
    return;
  }
  if (admission_url(followers.config, a.server_list, a.settings) !=
      a.instance_docs.admission_target) {
    followers.admission.signal();
  }
}

void follow_selection(SelectionFollowers followers, const SelectionAreas& a) {
  check_weather_target(followers, a);
  check_admission_target(followers, a);
  std::optional<std::string> server_id;
  if (const auto* server = effective_server(a.server_list, a.settings)) {
    server_id = server->id;
  }
  follow_played_target(followers, a, server_id);
}

GameRunStep step_game_run(Coordinator& coordinator, CoordinatorState& state,
                          const std::optional<std::vector<std::string>>& processes,
                          std::uint64_t unix_now) {
  GameRunStep step;
  // An unknown process list changes nothing; taking it for an empty one could end a run that is
  // still going.
  if (!processes) {
    return step;
  }
  GameState& game_state = game_area(state);
  const bool game = platform::is_game_process(*processes);
  const bool gone = !game && game_state.game_running;
  if (game && !game_state.game_running) {
    // With the counter at 4, the first sight stores and reports run 5; later lists that still show
    // the game report no first sight.
    game_state.game_run_counter += 1;
    game_state.game_run = GameRun{.run = game_state.game_run_counter, .started_unix = unix_now};
    step.first_sight = game_state.game_run_counter;
    game_state.game_running = true;
    follow_selection(selection_followers(coordinator), SelectionAreas::of(state));
  } else if (gone) {
    step.ended = std::exchange(game_state.game_run, std::nullopt);
    release_held_rounds(coordinator, state);
    // The time played has grown: the played-time loop fetches it now.
    community_area(state).played_watch.refresh = true;
    game_state.process_list_seen = true;
    coordinator.wake_played.signal();
    // Lowered before follow_selection, which reads it: left true, a refresh asked for there would
    // go without its signal.
    game_state.game_running = false;
    follow_selection(selection_followers(coordinator), SelectionAreas::of(state));
  }
  // The first known list signals the played-time loop once, whether or not the game is in it; the
  // branch for an ended game has already done so.
  if (!gone && !game_state.process_list_seen) {
    game_state.process_list_seen = true;
    coordinator.wake_played.signal();
  }
  steam_area(state).steam_running = platform::is_steam_process(*processes);
  return step;
}

}  // namespace kovra::runtime
