/*
 * Copies the coordinator state into the snapshot record, deriving the few values the state does
 * not hold as such, such as the phase of a mod download or the address shown for a server.
 * build_snapshot_into fills the record part by part through the helpers, and build_snapshot does
 * the same over a fresh one. As the record may still hold the previous snapshot, optional fields
 * have to be reset explicitly when they have no value.
 */
#include "runtime/coordinator/publishing/snapshot_building.h"

#include "core/catalog/pointer.h"
#include "core/community/news_list.h"
#include "core/encoding/ip_address.h"
#include "runtime/coordinator/state/coordinator_state.h"

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

// Everything here assigns into the record it is given instead of making new values: a snapshot
// rebuilt over the previous one reuses its strings and lists, so a publish that finds nothing new
// allocates next to nothing. Every field is assigned on every build.

namespace kovra::runtime {

namespace {

// Steam's item state bits.
constexpr std::uint32_t kSubscribed = 0x1;
constexpr std::uint32_t kInstalled = 0x4;
constexpr std::uint32_t kNeedsUpdate = 0x8;
constexpr std::uint32_t kDownloading = 0x10;
constexpr std::uint32_t kDownloadPending = 0x20;

void fill_launcher(core::LauncherState& launcher, const CoordinatorState& state,
                   const std::optional<std::string>& relay_address) {
  launcher.checked_at = state.updates.update_checked_at;
  launcher.version = state.updates.launcher_version;
  launcher.update = state.updates.available_update;
  launcher.required = core::version_if_newer(state.updates.launcher_version,
                                             state.server_list.min_launcher_version);
  launcher.diagnostics = true;
  launcher.vpn_bypass_supported = true;
  launcher.self_update = state.updates.self_update;
  launcher.installing = state.updates.update_installing;
  launcher.checked = state.updates.update_checked;
  launcher.check_failed = state.updates.update_check_failed;
  launcher.checking = state.updates.update_checking;
  launcher.install_failed = state.updates.update_install_failed;
  launcher.ru_relay_available = relay_address.has_value();
  // A relay given by name cannot be written into the hosts file; the launcher can then only take
  // away lines it wrote earlier.
  launcher.battleye_relay_supported = (relay_address && core::parse_ip_address(*relay_address)) ||
                                      state.network.battleye_relay_managed;
  launcher.battleye_relay_active = state.network.battleye_relay_active;
  launcher.battleye_relay_managed = state.network.battleye_relay_managed;
  launcher.vpn_bypass = state.network.vpn_bypass_state;
  launcher.log_elsewhere = state.log_elsewhere;
  launcher.log_lost = state.log_lost;
}

void fill_settings(core::Settings& settings, const CoordinatorState& state) {
  settings = state.settings;
  // The name from the player's file only fills a gap: a name in the settings wins, and the stored
  // settings themselves are not changed.
  if (!settings.profile_name) {
    settings.profile_name = state.server_list.servers_file_profile_name;
  }
}

void fill_server_entries(std::vector<core::ServerEntry>& entries, const CoordinatorState& state,
                         const std::optional<std::string>& relay_address) {
  // The relay needs both the player's setting and a known address; with the setting on but no
  // address, the server's own host is shown.
  const bool via_relay = state.settings.ru_relay && relay_address.has_value();
  entries.resize(state.server_list.servers.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& server = state.server_list.servers[i];
    auto& entry = entries[i];
    entry.id = server.id;
    entry.name = server.name;
    // Only the host is replaced by the relay's; the port stays the server's own.
    core::assign_server_address(entry.address, via_relay ? *relay_address : server.host,
                                server.port);
    // Three cases: no record means not checked yet, a record without a value means checked but
    // with no live data, and a record with a value is copied. The reset clears data left from the
    // previous snapshot.
    const auto live = state.server_list.live_servers.find(server.id);
    entry.checked = live != state.server_list.live_servers.end();
    if (entry.checked && live->second) {
      entry.live = live->second;
    } else {
      entry.live.reset();
    }
    entry.has_passport = server.passport_key.has_value();
  }
}

// The order of the tests decides, as several bits can be set at once. A failure hides every bit,
// and a missing subscription hides the rest: 0x4 alone is Subscribing. 0x1 with 0x4 is Done, but
// with 0x8 added the item is Queued again, since an installed item that needs an update is not
// finished.
core::ModsJobPhase mods_job_phase(const ModProgress& progress) {
  const auto bits = progress.state_bits;
  if (progress.failed) {
    return core::ModsJobPhase::Failed;
  }
  if ((bits & kSubscribed) == 0) {
    return core::ModsJobPhase::Subscribing;
  }
  if ((bits & kDownloading) != 0) {
    // Steam keeps the downloading bit while it moves the finished files into place.
    const bool complete = progress.total != 0 && progress.downloaded >= progress.total;
    return complete ? core::ModsJobPhase::Installing : core::ModsJobPhase::Downloading;
  }
  if ((bits & (kInstalled | kNeedsUpdate | kDownloadPending)) == kInstalled) {
    return core::ModsJobPhase::Done;
  }
  return core::ModsJobPhase::Queued;
}

void fill_mods_job_items(std::vector<core::ModsJobItem>& items, const CoordinatorState& state) {
  // Sized to the map first, so the iterator advanced once per map entry stays within the list, and
  // existing items keep their strings for reuse.
  items.resize(state.mods.mods_progress.size());
  auto item = items.begin();
  for (const auto& [id, progress] : state.mods.mods_progress) {
    item->id = id;
    item->phase = mods_job_phase(progress);
    item->downloaded = progress.downloaded;
    item->total = progress.total;
    ++item;
  }
  // Byte order of the ids: the map keeps them so already; this holds whatever keeps them.
  if (!std::ranges::is_sorted(items, std::less<>{}, &core::ModsJobItem::id)) {
    std::ranges::sort(items, std::less<>{}, &core::ModsJobItem::id);
  }
}

void fill_mods_job(core::ModsJob& job, const CoordinatorState& state, Duration uptime) {
  fill_mods_job_items(job.items, state);
  job.steam_starting = note_mods_for_restart(state, uptime);
  // While Steam is starting the mods problem is withheld from the snapshot; it stays in the state
  // and shows again in a later build.
  if (job.steam_starting) {
    job.problem.reset();
  } else {
    job.problem = state.mods.mods_problem;
  }
  job.supported = state.evaluation.steam_api_present && !state.mods.mods_backoff.unsupported;
  job.running = state.mods.mods_request.has_value();
}

void fill_feed_state(core::FeedState& feed, const KeptFeed& kept) {
  feed = kept.status;
  // Must follow the assignment above, which overwrites the whole record including `loaded`.
  feed.loaded = kept.feed.has_value();
}

}  // namespace

void fill_news_state(core::NewsState& news, const NewsStore& store, bool loading) {
  // A feed that was never loaded counts as an empty one. The spans point into the store, so it
  // must not change until the items are built.
  const auto posts_of = [](const KeptFeed& kept) {
    return kept.feed ? std::span<const core::FeedPost>(kept.feed->posts)
                     : std::span<const core::FeedPost>();
  };
  const auto sorted = core::sorted_post_refs(posts_of(store.site), posts_of(store.steam));
  core::build_news_items(news.posts, sorted, store.cached_covers, store.read_marks);
  fill_feed_state(news.site, store.site);
  fill_feed_state(news.steam, store.steam);
  news.loading = loading;
}

core::NewsState sorted_news_posts(const NewsStore& store, bool loading) {
  core::NewsState news;
  fill_news_state(news, store, loading);
  return news;
}

void build_snapshot_into(core::Snapshot& snapshot, const CoordinatorState& state,
                         const std::optional<std::string>& relay_address, Duration uptime,
                         NewsPart news) {
  snapshot.seq = state.seq;
  auto& body = snapshot.body;
  fill_launcher(body.launcher, state, relay_address);
  fill_settings(body.settings, state);
  body.config_error = state.server_list.config_error;
  body.catalog_problem = state.server_list.catalog_problem;
  body.catalog_outdated = state.server_list.catalog_outdated;
  body.catalog_newer_format = state.server_list.catalog_newer_format;
  fill_server_entries(body.servers, state, relay_address);
  body.readiness = state.evaluation.readiness;
  body.launch_problem = state.game.launch_problem;
  body.game_running = state.game.game_running;
  body.resting = resting(state);
  // A pending launch whose outcome is already known no longer counts as launching. The has_value
  // test has to come first, as the second operand reads through the optional.
  body.launching = state.game.pending_launch.has_value() &&
                   std::holds_alternative<LaunchOutcomeUnknown>(state.game.pending_launch->outcome);
  body.steam_restart_warning = state.steam.steam_restart_watch.pending.has_value() ||
                               state.steam.steam_restart_watch.warned.has_value();
  body.steam_restarting = state.steam.steam_restarting;
  fill_mods_job(body.mods_job, state, uptime);
  body.mod_check = mod_check_view(state);
  body.checkup = state.network.checkup;
  body.last_link = state.network.last_link;
  body.steam_account = signin_account_view(state.community.sign_in_key, state.steam.steam_watch);
  body.sign_in.available = state.community.sign_in_key.sign_in_available;
  body.sign_in.state =
      state.community.sign_in_key.key ? core::SignInState::SignedIn : core::SignInState::SignedOut;
  body.sign_in.problem = state.community.sign_in_key.sign_in_problem;
  body.sign_in.attempt = state.community.sign_in_key.attempt_id;
  body.sign_in.phase = state.community.sign_in_key.attempt_phase;
  // Otherwise the news already in the record is left as it stands, which is right only when the
  // caller builds over a snapshot whose news is still current.
  if (news == NewsPart::Build) {
    fill_news_state(body.news, state.community.news, state.community.news_loading);
  }
  // Nothing in this build gives these a value, so they are cleared lest a reused record carry them
  // over.
  body.played.reset();
  body.staff.reset();
  body.weather.reset();
  body.queue.reset();
  body.next_restart_at.reset();
}

core::Snapshot build_snapshot(const CoordinatorState& state,
                              const std::optional<std::string>& relay_address, Duration uptime) {
  core::Snapshot snapshot;
  build_snapshot_into(snapshot, state, relay_address, uptime);
  return snapshot;
}

}  // namespace kovra::runtime
