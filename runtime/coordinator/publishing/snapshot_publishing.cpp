#include "runtime/coordinator/publishing/snapshot_publishing.h"

#include "core/snapshot/snapshot_json.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_building.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/coordinator/state/server_list_state.h"

#include <memory>
#include <type_traits>
#include <variant>

namespace kovra::runtime {

namespace {

// How far from now (either way) a reading may be stamped and still be shown.
constexpr std::uint64_t kWeatherWindowSecs = 600;
constexpr std::uint64_t kQueueWindowSecs = 90;

bool within(std::uint64_t now, std::uint64_t stamp, std::uint64_t window) {
  const std::uint64_t age = now >= stamp ? now - stamp : stamp - now;
  return age <= window;
}

// Weather and next restart: only readings of the documents the selected server names now.
void fill_showcase_keys(core::SnapshotBody& body, const Coordinator& coordinator,
                        const CoordinatorState& state, std::uint64_t now) {
  if (!state.instance_docs.weather_target ||
      state.instance_docs.weather_target != showcase_url(coordinator, state)) {
    return;
  }
  if (state.instance_docs.weather_record &&
      within(now, state.instance_docs.weather_record->observed_at, kWeatherWindowSecs)) {
    body.weather = state.instance_docs.weather_record;
  }
  if (state.instance_docs.status_record) {
    body.next_restart_at = core::fresh_within_window(*state.instance_docs.status_record, now);
  }
}

void fill_queue(core::SnapshotBody& body, const CoordinatorState& state, std::uint64_t now) {
  const auto& shown = body.settings.server_id;
  const auto& record = state.instance_docs.admission_record;
  if (!shown || !state.instance_docs.admission_target ||
      state.instance_docs.admission_target->instance_id != *shown || !record ||
      !within(now, record->observed_at, kQueueWindowSecs)) {
    return;
  }
  if (const auto* accepting = std::get_if<core::AdmissionReading::Accepting>(&record->state)) {
    body.queue = accepting->queue;
  }
}

void fill_account_keys(core::SnapshotBody& body, const CoordinatorState& state,
                       const std::optional<std::string>& server_id) {
  if (!state.community.sign_in_key.key || !server_id) {
    return;
  }
  const auto counter = state.community.sign_in_key.sign_in_counter;
  const auto& played = state.community.played_watch;
  if (played.loaded && played.loaded_counter == counter) {
    body.played = core::find_played_entry(played.entries, *server_id);
  }
  const auto& staff = state.community.staff_watch;
  if (staff.loaded && staff.counter == counter && staff.staff) {
    body.staff = core::staff_for_server(*staff.staff, *server_id);
  }
}

// Calls `f` with every member pointer of the snapshot body but the news list. The record's
// declaration names each member, so a key added later is taken in here too.
template <class F>
void for_each_key_but_news(F&& f) {
  const auto& declared = describe(core::json::Tag<core::SnapshotBody>{});
  core::json::for_each_field(declared.fields, [&](const auto& field) {
    using Member = typename std::remove_cvref_t<decltype(field)>::Member;
    if constexpr (std::is_same_v<Member, core::NewsState>) {
      if (field.member == &core::SnapshotBody::news) {
        return;
      }
    }
    f(field.member);
  });
}

bool same_except_news(const core::SnapshotBody& a, const core::SnapshotBody& b) {
  bool same = true;
  for_each_key_but_news([&](auto member) { same = same && a.*member == b.*member; });
  return same;
}

void assign_except_news(core::SnapshotBody& to, const core::SnapshotBody& from) {
  for_each_key_but_news([&](auto member) { to.*member = from.*member; });
}

}  // namespace

void publish_snapshot(Coordinator& coordinator) {
  coordinator.with_state([&](CoordinatorState& state) {
    auto& memory = state.publish_memory;
    auto& fresh = memory.scratch;
    const bool news_current = memory.news_from && *memory.news_from == state.community.news &&
                              memory.news_loading == state.community.news_loading;
    build_snapshot_into(fresh, state, coordinator.config.relay_address, coordinator.uptime(),
                        news_current ? NewsPart::Keep : NewsPart::Build);
    if (!news_current) {
      memory.news_from = std::make_shared<const NewsStore>(state.community.news);
      memory.news_loading = state.community.news_loading;
      ++memory.news_version;
    }
    auto& body = fresh.body;

    if (const auto* server = effective_server(state)) {
      body.settings.server_id = server->id;
    } else {
      body.settings.server_id.reset();
    }

    if (const auto now = unix_seconds(coordinator)) {
      fill_showcase_keys(body, coordinator, state, *now);
      fill_queue(body, state, *now);
    }

    fill_account_keys(body, state, body.settings.server_id);

    // The download belongs to another server: its items and trouble are not this one's.
    if (state.mods.mods_server_id != body.settings.server_id) {
      body.mods_job.items.clear();
      body.mods_job.problem.reset();
      body.mods_job.steam_starting = false;
    }

    // The news list of the last one sent is this one unless the list was rebuilt since.
    const bool same_news = memory.sent_news_version == memory.news_version;
    const bool changed = coordinator.snapshot_channel.inspect([&](const core::Snapshot& last) {
      return last.seq == 0 || !same_except_news(last.body, body) ||
             (!same_news && last.body.news != body.news);
    });
    memory.sent_news_version = memory.news_version;
    if (!changed) {
      return;
    }
    ++state.seq;
    fresh.seq = state.seq;
    // Written over the value it replaces, so both records keep their storage; an unchanged news
    // list is not copied at all.
    coordinator.snapshot_channel.send_modify([&](core::Snapshot& sent) {
      sent.seq = fresh.seq;
      assign_except_news(sent.body, body);
      if (!same_news) {
        sent.body.news = body.news;
      }
    });
  });
}

core::Snapshot current_snapshot(const Coordinator& coordinator) {
  return coordinator.snapshot_channel.borrow();
}

void release_held_rounds(Coordinator& coordinator, CoordinatorState& state) {
  if (state.community.news_round_held) {
    state.community.news_round_held = false;
    coordinator.wake_news.signal();
  }
  if (state.instance_docs.weather_round_held) {
    state.instance_docs.weather_round_held = false;
    coordinator.wake_weather.signal();
  }
}

void set_window_focus(Coordinator& coordinator, bool focused) {
  const bool changed = coordinator.with_state([&](CoordinatorState& state) {
    const bool differs = state.game.window_focused != focused;
    state.game.window_focused = focused;
    return differs;
  });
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
      if (state.game.game_running) {
        release_held_rounds(coordinator, state);
      }
      // Whatever the loops let pass while the window was away is looked at again.
      follow_selection(selection_followers(coordinator), SelectionAreas::of(state));
    });
  } else {
    publish = coordinator.with_state([&](CoordinatorState& state) {
      if (!state.game.game_running) {
        return false;
      }
      // The player now plays in the background.
      follow_selection(selection_followers(coordinator), SelectionAreas::of(state));
      return true;
    });
  }
  if (publish) {
    publish_snapshot(coordinator);
  }
}

}  // namespace kovra::runtime
