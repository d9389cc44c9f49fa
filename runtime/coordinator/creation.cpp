#include "core/encoding/ipv4.h"
#include "core/network/hosts.h"
#include "core/snapshot/errors.h"
#include "core/steam/steam_logs.h"
#include "platform/context/machine_handle.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"
#include "platform/storage/stored_records.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/documents/server_list_loading.h"
#include "runtime/coordinator/publishing/snapshot_building.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/sign_in_state.h"

#include <fmt/format.h>

namespace kovra::runtime {

namespace {

// Logs why the stored journal is not watched and removes it; nothing is pending afterwards.
void drop_launch_journal(std::optional<PendingLaunch>& pending,
                         const platform::PlatformContext& context, std::string line) {
  context.log_line(line);
  if (auto removed = platform::save_launch_intent(context.data_dir(), std::nullopt); !removed) {
    context.log_line(
        fmt::format("launch journal not written: {}", core::error_display_text(removed.error())));
  }
  pending.reset();
}

// The launch that a previous run of the launcher started and did not see to its end, when it is
// recent enough to be watched still.
std::optional<PendingLaunch> take_over_launch_journal(const platform::PlatformContext& context,
                                                      const CoordinatorConfig& config,
                                                      const async::AsyncEnv& env) {
  std::optional<PendingLaunch> pending;
  auto journal = platform::read_launch_intent(context.data_dir());
  if (!journal) {
    std::string line = platform::file_failure_line("launch journal unreadable", journal.error());
    if (platform::no_regular_file(journal.error())) {
      // Only a journal file is removed: what stands in its place (a link, a FIFO, a folder) is
      // left as it is, and the next launch's journal takes the name.
      context.log_line(line);
      return pending;
    }
    drop_launch_journal(pending, context, std::move(line));
    return pending;
  }
  if (!*journal) {
    return pending;
  }
  const auto& intent = **journal;
  const auto expiry =
      core::launch_watch_expired(intent.started_unix, env.wall.unix_now(),
                                 config.launch_watch_interval, config.launch_settle_time);
  if (expiry.given_up) {
    drop_launch_journal(
        pending, context,
        fmt::format("launch for {} not watched to the end: outcome unknown", intent.server_id));
    return pending;
  }
  context.log_line(
      fmt::format("watching the launch for {} from {} s ago", intent.server_id, expiry.age_secs));
  const auto now = env.clock.now();
  const auto age = std::chrono::seconds(expiry.age_secs);
  // A monotonic clock younger than the launch's age cannot go back that far.
  const auto started = now.time_since_epoch() >= age ? now - age : now;
  pending = PendingLaunch{.server_id = intent.server_id,
                          .started = started,
                          .started_unix = intent.started_unix,
                          .outcome = LaunchOutcomeUnknown{},
                          .first_sight_from_launch = true,
                          .restored = true};
  return pending;
}

// The record a load gave, with a line for what it ignored.
template <class T>
T taken_in(const platform::PlatformContext& context, platform::Loaded<T> loaded,
           std::string_view what) {
  if (loaded.ignored) {
    context.log_line(platform::file_failure_line(what, *loaded.ignored));
  }
  return std::move(loaded.record);
}

void apply_log_place(CoordinatorState& state, const platform::LogPlace& place) {
  state.log_elsewhere.reset();
  if (place.elsewhere) {
    auto path = *place.elsewhere;
    state.log_elsewhere = platform::path_text(path.make_preferred());
  }
  state.log_lost = place.lost;
}

}  // namespace

std::string revisions_unreadable_text(const std::filesystem::path& data_dir,
                                      std::string_view detail) {
  // The catalog and the passports stay refused while the record is unreadable, so the text says
  // which file it is (with the system's own separators) and how the player gets past it: what to
  // delete is what is damaged, which may be a folder on the file's way or in its place.
  auto file = platform::data_file(data_dir, platform::kRevisionsFile).make_preferred();
  std::string text =
      fmt::format("the record of accepted server lists and passports, {}, cannot be read ({}); ",
                  platform::path_text(file), detail);
  const auto obstacle = platform::data_file_obstacle(data_dir, platform::kRevisionsFile);
  if (!obstacle) {
    return text + "delete that file to start the record anew";
  }
  const auto kind = [](platform::EntryKind k) {
    switch (k) {
      case platform::EntryKind::File:
        return "file";
      case platform::EntryKind::Folder:
        return "folder";
      case platform::EntryKind::Link:
        return "link";
      case platform::EntryKind::Other:
        break;
    }
    // A FIFO, a device or a socket.
    return "special file";
  }(obstacle->kind);
  auto damaged = obstacle->path;
  damaged.make_preferred();
  if (obstacle->on_the_way) {
    return text + fmt::format(
                      "{} is a {} where a folder belongs: delete that {} to start the "
                      "record anew",
                      platform::path_text(damaged), kind, kind);
  }
  return text + fmt::format("a {} stands in its place: delete that {} to start the record anew",
                            kind, kind);
}

RelayState relay_state_from_hosts(const std::optional<std::string>& hosts,
                                  const std::optional<std::string>& relay_address) {
  if (!hosts) {
    return {};
  }
  const bool managed = core::hosts_has_launcher_lines(*hosts);
  bool active = managed;
  if (relay_address && core::parse_ipv4(*relay_address)) {
    active = core::hosts_has_relay(*hosts, *relay_address);
  }
  return {.active = active, .managed = managed};
}

std::shared_ptr<Coordinator> Coordinator::create(
    std::shared_ptr<const platform::PlatformContext> platform_context, CoordinatorConfig config,
    async::AsyncEnv env) {
  const auto& context = *platform_context;
  CoordinatorState state;

  if (auto revisions = platform::read_revisions(context.data_dir())) {
    state.server_list.revisions = std::move(*revisions);
  } else {
    if (platform::regular_read_refused(revisions.error())) {
      context.log_line(platform::file_failure_line(
          "server list: the record of accepted revisions is ignored", revisions.error()));
    }
    state.server_list.revisions_unavailable =
        revisions_unreadable_text(context.data_dir(), core::error_display_text(revisions.error()));
  }

  state.game.pending_launch = take_over_launch_journal(context, config, env);

  const auto relay =
      relay_state_from_hosts(platform::read_hosts_file(context), config.relay_address);
  state.network.battleye_relay_active = relay.active;
  state.network.battleye_relay_managed = relay.managed;

  state.server_list.catalog_fetch_enabled =
      config.catalog_url.has_value() && !config.document_keys.empty();
  // Until the catalog loop has verified a catalog, the kept one may be out of date.
  state.server_list.catalog_outdated = state.server_list.catalog_fetch_enabled;
  state.updates.launcher_version = config.version;
  state.updates.self_update = config.updater != nullptr;

  state.settings = taken_in(context, platform::load_settings(context.data_dir()),
                            "settings: the settings file is ignored");
  state.community.news = new_news_store(taken_in(
      context, platform::load_read_state(context.data_dir()), "news: the read marks are ignored"));
  state.community.sign_in_key = init_signin(config.site_url.has_value(), context, env.clock.now());
  state.game.window_focused = true;
  apply_log_place(state, context.log().place());
  state.seq = 0;

  auto first = build_snapshot(state, config.relay_address, Duration::zero());
  auto coordinator =
      std::make_shared<Coordinator>(Token{}, std::move(platform_context), std::move(config), env,
                                    std::move(state), std::move(first));
  load_server_list(*coordinator);
  // The writer tells the place at once and then each move, so that a move made while the
  // coordinator was being made is not missed; the page words its failures after it.
  coordinator->context().log().watch_place(
      [weak = std::weak_ptr<Coordinator>(coordinator)](const platform::LogPlace& place) {
        const auto held = weak.lock();
        if (!held)
          return;
        held->with_state([&](CoordinatorState& s) { apply_log_place(s, place); });
        publish_snapshot(*held);
      });
  publish_snapshot(*coordinator);
  return coordinator;
}

}  // namespace kovra::runtime
