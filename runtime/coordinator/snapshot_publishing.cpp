/*
 * Rebuilds the snapshot under the state lock, adds what depends on the effective server, and sends
 * it only when it differs from the last one. The same section checks what the weather, admission
 * and played-time loops should be working on, so a publish can also wake them. A change of window
 * focus wakes loops, gives back held rounds and then publishes if the change can matter.
 */
#include "runtime/coordinator/snapshot_publishing.h"

#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/instance_documents.h"
#include "runtime/coordinator/loops.h"
#include "runtime/coordinator/snapshot_building.h"

#include <variant>

namespace kovra::runtime {

namespace {

// How far from now (either way) a reading may be stamped and still be shown.
constexpr std::uint64_t kWeatherWindowSecs = 600;
constexpr std::uint64_t kQueueWindowSecs = 90;

// Subtracts the smaller value from the larger because unsigned subtraction would wrap for a stamp
// ahead of the clock. The limit is inclusive: with now 1000 and a window of 90, stamps 910 and
// 1090 pass and 909 does not.
bool within(std::uint64_t now, std::uint64_t stamp, std::uint64_t window) {
  const std::uint64_t age = now >= stamp ? now - stamp : stamp - now;
  return age <= window;
}

// Weather and next restart: only readings of the documents the selected server names now.
void fill_showcase_keys(core::SnapshotBody& body, const Coordinator& coordinator,
                        const CoordinatorState& state, std::uint64_t now) {
  if (!state.weather_target || state.weather_target != showcase_url(coordinator, state)) {
    return;
  }
  if (state.weather_record && within(now, state.weather_record->observed_at, kWeatherWindowSecs)) {
    body.weather = state.weather_record;
  }
  if (state.status_record) {
    body.next_restart_at = core::fresh_within_window(*state.status_record, now);
  }
}

void fill_queue(core::SnapshotBody& body, const CoordinatorState& state, std::uint64_t now) {
  // This is the effective server's id, which publish_snapshot must have put into the body before
  // this call.
  const auto& shown = body.settings.server_id;
  const auto& record = state.admission_record;
  if (!shown || !state.admission_target || state.admission_target->instance_id != *shown ||
      !record || !within(now, record->observed_at, kQueueWindowSecs)) {
    return;
  }
  // Only the Accepting state carries a queue; for another state the key stays as it was built.
  if (const auto* accepting = std::get_if<core::AdmissionReading::Accepting>(&record->state)) {
    body.queue = accepting->queue;
  }
}

// Keeps the played-time watch on the pair (sign-in counter, effective server): a new sign-in
// forgets the list fetched with the old key, and either change asks the loop for a fresh one.
void follow_played_target(Coordinator& coordinator, CoordinatorState& state,
                          const std::optional<std::string>& server_id) {
  auto& watch = state.played_watch;
  const auto counter = state.sign_in_key.sign_in_counter;
  // A watch that was never set counts as a new sign-in, so the first call also starts from an
  // empty list.
  const bool new_sign_in = !watch.set || watch.counter != counter;
  if (new_sign_in) {
    watch.loaded = false;
    watch.entries.clear();
    watch.next_fetch.reset();
    watch.fetched_once = false;
  }
  // A change of server alone keeps the entries, since one list is searched by server id. Going
  // from counter 3 to 4 empties it; going from one server to another only asks for a refresh.
  if (new_sign_in || watch.server_id != server_id) {
    watch.set = true;
    watch.counter = counter;
    watch.server_id = server_id;
    watch.refresh = true;
    // While the game runs the loop is not woken, but the refresh flag stays set for its next
    // round.
    if (!state.game_running) {
      coordinator.wake_played.signal();
    }
  }
}

void fill_account_keys(core::SnapshotBody& body, const CoordinatorState& state,
                       const std::optional<std::string>& server_id) {
  if (!state.sign_in_key.key || !server_id) {
    return;
  }
  const auto counter = state.sign_in_key.sign_in_counter;
  const auto& played = state.played_watch;
  // Compares the counter the list was loaded under, so a list fetched for an earlier sign-in is
  // not shown for this one.
  if (played.loaded && played.loaded_counter == counter) {
    body.played = core::find_played_entry(played.entries, *server_id);
  }
  const auto& staff = state.staff_watch;
  if (staff.loaded && staff.counter == counter && staff.staff) {
    body.staff = core::staff_for_server(*staff.staff, *server_id);
  }
}

}  // namespace

void publish_snapshot(Coordinator& coordinator) {
  // Building, comparing, numbering and sending share one section, so snapshots enter the channel
  // in the order of their numbers.
  coordinator.with_state([&](CoordinatorState& state) {
    auto fresh = build_snapshot(state, coordinator.config.relay_address, coordinator.uptime());
    auto& body = fresh.body;

    // Replaces the stored choice with the server actually in effect, or with none. The steps below
    // read this id, so it has to come first.
    const auto* server = effective_server(state);
    body.settings.server_id =
        server != nullptr ? std::optional<std::string>(server->id) : std::nullopt;

    // Without a clock reading, freshness cannot be judged, so weather, restart and queue are left
    // out.
    if (const auto now = unix_seconds(coordinator)) {
      fill_showcase_keys(body, coordinator, state, *now);
      fill_queue(body, state, *now);
    }

    check_weather_target(coordinator, state);
    check_admission_target(coordinator, state);
    follow_played_target(coordinator, state, body.settings.server_id);
    fill_account_keys(body, state, body.settings.server_id);

    // The download belongs to another server: its items and trouble are not this one's.
    if (state.mods_server_id != body.settings.server_id) {
      body.mods_job.items.clear();
      body.mods_job.problem.reset();
      body.mods_job.steam_starting = false;
    }

    // Compared before the number is raised, so a state that looks the same uses up no number and
    // wakes no receiver.
    const bool changed = coordinator.snapshot_channel.inspect(
        [&](const core::Snapshot& last) { return core::should_publish(last, body); });
    if (!changed) {
      return;
    }
    ++state.seq;
    fresh.seq = state.seq;
    coordinator.snapshot_channel.send(std::move(fresh));
  });
}

core::Snapshot current_snapshot(const Coordinator& coordinator) {
  return coordinator.snapshot_channel.borrow();
}

void set_window_focus(Coordinator& coordinator, bool focused) {
  const bool changed = coordinator.with_state([&](CoordinatorState& state) {
    const bool differs = state.window_focused != focused;
    state.window_focused = focused;
    return differs;
  });
  // A repeated report of the same focus stops here, with no wake and no publish.
  if (!changed) {
    return;
  }
  coordinator.wake.signal();
  bool publish = true;
  if (focused) {
    coordinator.wake_steam_watch.signal();
    coordinator.wake_live_servers.signal();
    // Rounds the news and weather loops skipped while the player played in the background run now.
    coordinator.with_state([&](CoordinatorState& state) {
      if (!state.game_running) {
        return;
      }
      // Each flag is cleared in the section that signals its loop, so a held round is given back
      // once.
      if (state.news_round_held) {
        state.news_round_held = false;
        coordinator.wake_news.signal();
      }
      if (state.weather_round_held) {
        state.weather_round_held = false;
        coordinator.wake_weather.signal();
      }
    });
  } else {
    // Losing the focus publishes only while the game runs; gaining it publishes in either case.
    publish =
        coordinator.with_state([](const CoordinatorState& state) { return state.game_running; });
  }
  // Called after the sections above have ended, because publish_snapshot takes the state lock
  // itself.
  if (publish) {
    publish_snapshot(coordinator);
  }
}

}  // namespace kovra::runtime
