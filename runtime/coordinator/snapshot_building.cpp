/*
 * Turns the coordinator state into the snapshot the window is shown. build_snapshot fills the body
 * from small helpers, each deriving one part, and the caller keeps the state still meanwhile. The
 * relay address shapes two of those parts, the launcher's flags and the servers' addresses. The
 * news part merges two kept feeds into one list, and the mods part reduces Steam's state bits to a
 * single phase for each item.
 */
#include "runtime/coordinator/snapshot_building.h"

#include "core/catalog/pointer.h"
#include "core/community/news_covers.h"
#include "core/community/news_feed.h"
#include "core/encoding/ip_address.h"
#include "runtime/coordinator/coordinator_state.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace kovra::runtime {

namespace {

// Steam's item state bits.
constexpr std::uint32_t kSubscribed = 0x1;
constexpr std::uint32_t kInstalled = 0x4;
constexpr std::uint32_t kNeedsUpdate = 0x8;
constexpr std::uint32_t kDownloading = 0x10;
// An item can carry several bits at once: 0x1 + 0x4 + 0x8 = 0xD is subscribed and installed but in
// need of an update. mods_job_phase therefore depends on the order of its tests.
constexpr std::uint32_t kDownloadPending = 0x20;

core::LauncherState launcher_state(const CoordinatorState& state,
                                   const std::optional<std::string>& relay_address) {
  core::LauncherState launcher;
  launcher.checked_at = state.update_checked_at;
  launcher.version = state.launcher_version;
  launcher.update = state.available_update;
  launcher.required = core::version_if_newer(state.launcher_version, state.min_launcher_version);
  launcher.diagnostics = true;
  launcher.vpn_bypass_supported = true;
  launcher.self_update = state.self_update;
  launcher.installing = state.update_installing;
  launcher.checked = state.update_checked;
  launcher.check_failed = state.update_check_failed;
  launcher.checking = state.update_checking;
  launcher.install_failed = state.update_install_failed;
  launcher.ru_relay_available = relay_address.has_value();
  // A relay given by name cannot be written into the hosts file; the launcher can then only take
  // away lines it wrote earlier.
  launcher.battleye_relay_supported =
      (relay_address && core::parse_ip_address(*relay_address)) || state.battleye_relay_managed;
  launcher.battleye_relay_active = state.battleye_relay_active;
  launcher.battleye_relay_managed = state.battleye_relay_managed;
  launcher.vpn_bypass = state.vpn_bypass_state;
  return launcher;
}

// Fills a missing profile name in a copy, so the name from the servers file shows in the snapshot
// without becoming part of the stored settings.
core::Settings snapshot_settings(const CoordinatorState& state) {
  core::Settings settings = state.settings;
  if (!settings.profile_name) {
    settings.profile_name = state.servers_file_profile_name;
  }
  return settings;
}

std::vector<core::ServerEntry> collect_server_entries(
    const CoordinatorState& state, const std::optional<std::string>& relay_address) {
  // The setting alone is not enough: with it on but no relay address configured, entries keep
  // their own hosts. The relay replaces the host only, and each server keeps its own port.
  const bool via_relay = state.settings.ru_relay && relay_address.has_value();
  std::vector<core::ServerEntry> entries;
  entries.reserve(state.servers.size());
  for (const auto& server : state.servers) {
    core::ServerEntry entry;
    entry.id = server.id;
    entry.name = server.name;
    entry.address = core::server_address(via_relay ? *relay_address : server.host, server.port);
    // Having a key in live_servers is what marks an entry as checked; a server without one keeps
    // the entry's defaults.
    if (const auto live = state.live_servers.find(server.id); live != state.live_servers.end()) {
      entry.checked = true;
      entry.live = live->second;
    }
    entry.has_passport = server.passport_key.has_value();
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The first matching test wins. A recorded failure hides the bits, and an item that is not
// subscribed is Subscribing even if old files leave it installed. Bits 0x5 give Done, 0x11 gives
// Downloading or Installing by its byte counts, and 0x1 alone falls through to Queued.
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
  // Done needs the installed bit with neither of the other two. For 0xD the mask leaves 0xC, which
  // is not 0x4, so an outdated item is Queued.
  if ((bits & (kInstalled | kNeedsUpdate | kDownloadPending)) == kInstalled) {
    return core::ModsJobPhase::Done;
  }
  return core::ModsJobPhase::Queued;
}

std::vector<core::ModsJobItem> collect_mods_job_items(const CoordinatorState& state) {
  std::vector<core::ModsJobItem> items;
  items.reserve(state.mods_progress.size());
  for (const auto& [id, progress] : state.mods_progress) {
    items.push_back({.id = id,
                     .phase = mods_job_phase(progress),
                     .downloaded = progress.downloaded,
                     .total = progress.total});
  }
  // Byte order of the ids; the map's own order already is, this keeps it so whatever holds them.
  std::ranges::sort(items, std::less<>{}, &core::ModsJobItem::id);
  return items;
}

core::ModsJob mods_job(const CoordinatorState& state, Duration uptime) {
  core::ModsJob job;
  job.items = collect_mods_job_items(state);
  // Asked first because its answer decides whether the stored problem is shown: while Steam is
  // starting, the job carries no problem, though the state still keeps it.
  job.steam_starting = note_mods_for_restart(state, uptime);
  if (!job.steam_starting) {
    job.problem = state.mods_problem;
  }
  job.supported = state.steam_api_present && !state.mods_backoff.unsupported;
  job.running = state.mods_request.has_value();
  return job;
}

// Whether a feed is loaded comes from the kept document, not from the last refresh, so a failed
// refresh leaves an earlier document counted as loaded.
core::FeedState feed_state(const KeptFeed& kept) {
  core::FeedState feed = kept.status;
  feed.loaded = kept.feed.has_value();
  return feed;
}

core::LocalText local_text(const core::FeedPost& post, core::Language language) {
  auto chosen = core::post_text_for_language(post, language);
  return {.title = std::move(chosen.text.title),
          .summary = std::move(chosen.text.summary),
          .fallback = chosen.fallback};
}

core::NewsPost news_post(const core::FeedPost& post, const NewsStore& store) {
  core::NewsPost item;
  item.id = core::news_post_key(post);
  item.source = post.source;
  item.date = post.date;
  item.en = local_text(post, core::Language::En);
  item.ru = local_text(post, core::Language::Ru);
  item.uk = local_text(post, core::Language::Uk);
  item.pl = local_text(post, core::Language::Pl);
  item.cs = local_text(post, core::Language::Cs);
  item.de = local_text(post, core::Language::De);
  // A cover is named only when its file is known to be in the covers folder. Otherwise the post
  // goes out without one, and a later build picks it up once cached_covers holds the name.
  if (post.cover && !store.cached_covers.empty()) {
    auto name = core::cover_cache_name(post.id, *post.cover);
    if (store.cached_covers.contains(name)) {
      item.cover = std::move(name);
    }
  }
  // Looks up the key set above, so read marks must be stored in the form news_post_key gives; a
  // bare post id would not match.
  item.unread = !store.read_marks.read.contains(item.id);
  return item;
}

}  // namespace

// Sorts pointers into the store rather than copies of the posts, so the store must not change
// until the loop below has built the items. A feed with no document adds no posts but still
// reports its status.
core::NewsState sorted_news_posts(const NewsStore& store, bool loading) {
  std::vector<const core::FeedPost*> posts;
  for (const auto* kept : {&store.site, &store.steam}) {
    if (kept->feed) {
      for (const auto& post : kept->feed->posts) {
        posts.push_back(&post);
      }
    }
  }
  // Newest first, then by source for equal dates. Being stable, the sort leaves posts equal in
  // both in the order their feed listed them, so repeated builds of the same store give the same
  // list.
  std::ranges::stable_sort(posts, [](const core::FeedPost* a, const core::FeedPost* b) {
    if (a->date != b->date) {
      return a->date > b->date;
    }
    return a->source < b->source;
  });
  core::NewsState news;
  news.posts.reserve(posts.size());
  for (const auto* post : posts) {
    news.posts.push_back(news_post(*post, store));
  }
  news.site = feed_state(store.site);
  news.steam = feed_state(store.steam);
  news.loading = loading;
  return news;
}

core::Snapshot build_snapshot(const CoordinatorState& state,
                              const std::optional<std::string>& relay_address, Duration uptime) {
  core::Snapshot snapshot;
  // This is the number of the last snapshot sent; publish_snapshot replaces it with the next one
  // when it sends this one.
  snapshot.seq = state.seq;
  auto& body = snapshot.body;
  body.launcher = launcher_state(state, relay_address);
  body.settings = snapshot_settings(state);
  body.config_error = state.config_error;
  body.catalog_problem = state.catalog_problem;
  body.catalog_outdated = state.catalog_outdated;
  body.catalog_newer_format = state.catalog_newer_format;
  body.servers = collect_server_entries(state, relay_address);
  body.readiness = state.readiness;
  body.launch_problem = state.launch_problem;
  body.game_running = state.game_running;
  body.resting = resting(state);
  // A pending launch counts as launching only while its outcome is unknown; once another outcome
  // is recorded, this turns false even if the launch is still kept.
  body.launching = state.pending_launch.has_value() &&
                   std::holds_alternative<LaunchOutcomeUnknown>(state.pending_launch->outcome);
  body.steam_restart_warning =
      state.steam_restart_watch.pending.has_value() || state.steam_restart_watch.warned.has_value();
  body.steam_restarting = state.steam_restarting;
  body.mods_job = mods_job(state, uptime);
  body.mod_check = mod_check_view(state);
  body.checkup = state.checkup;
  body.last_link = state.last_link;
  body.steam_account = signin_account_view(state.sign_in_key, state.steam_watch);
  body.sign_in.available = state.sign_in_key.sign_in_available;
  body.sign_in.state =
      state.sign_in_key.key ? core::SignInState::SignedIn : core::SignInState::SignedOut;
  body.sign_in.problem = state.sign_in_key.sign_in_problem;
  body.news = sorted_news_posts(state.news, state.news_loading);
  return snapshot;
}

}  // namespace kovra::runtime
