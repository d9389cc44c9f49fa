#pragma once

// All mutable state of the coordinator: one record behind the coordinator's state lock, reached
// only through Coordinator::with_state.

#include "core/catalog/instance_documents.h"
#include "core/community/news_feed.h"
#include "core/community/staff.h"
#include "core/records/settings.h"
#include "core/records/state_files.h"
#include "core/records/user_config.h"
#include "core/snapshot/checkup.h"
#include "core/snapshot/community.h"
#include "core/snapshot/entries.h"
#include "core/snapshot/errors.h"
#include "core/snapshot/internal_states.h"
#include "core/snapshot/mods.h"
#include "core/snapshot/problem.h"
#include "core/snapshot/readiness.h"
#include "core/steam/steam_logs.h"
#include "core/steam/steam_restart.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/instance_documents.h"
#include "runtime/coordinator/mods_restart_ops.h"
#include "runtime/coordinator/readiness_memory.h"
#include "runtime/coordinator/readiness_state.h"
#include "runtime/coordinator/sign_in_state.h"
#include "runtime/coordinator/snapshot_publishing.h"
#include "runtime/coordinator/status_records.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kovra::runtime {

// A feed document as kept. It never changes once kept (a new load replaces it whole), so copies of
// the store share it, and two holders compare equal exactly when they hold the same document,
// without reading it: publishing compares the news store on every call.
class KeptDocument {
 public:
  KeptDocument() = default;
  // Implicit: a feed as read is assigned to the store as it is.
  KeptDocument(core::NewsFeed feed)
      : feed_(std::make_shared<const core::NewsFeed>(std::move(feed))) {}

  [[nodiscard]] bool has_value() const { return feed_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const core::NewsFeed& operator*() const { return *feed_; }
  const core::NewsFeed* operator->() const { return feed_.get(); }
  void reset() { feed_.reset(); }

  bool operator==(const KeptDocument&) const = default;

 private:
  std::shared_ptr<const core::NewsFeed> feed_;
};

// One news feed as kept: its last good document and how its last refresh went.
struct KeptFeed {
  KeptDocument feed;
  core::FeedState status;
  bool operator==(const KeptFeed&) const = default;
};

struct NewsStore {
  KeptFeed site;
  KeptFeed steam;
  std::uint64_t generation = 0;  // raised whenever the feeds are forgotten
  core::ReadState read_marks;
  std::set<std::string> cached_covers;  // cover files known to be in the covers folder
  bool operator==(const NewsStore&) const = default;
};

// Both feeds absent, generation 0, the given read marks.
[[nodiscard]] NewsStore new_news_store(core::ReadState read_marks);
// Forgets both feeds and their statuses and raises the generation; the read marks stay.
void clear_news_store(NewsStore& store);
// The keys that name a post of the kept feeds ("site:" or "steam:" and the post's id), in order.
[[nodiscard]] std::vector<std::string> keep_existing_post_keys(std::vector<std::string> keys,
                                                               const NewsStore& news);

// The game run the readiness round opened at its first sight of the game. Tasks started for a run
// stop writing to the state once the counter has moved past their number.
struct GameRun {
  std::uint64_t run = 0;
  std::uint64_t started_unix = 0;
  // Noted shortly after the start, so that only what the run itself left counts as its crash:
  // none until noted, or when they could not be listed.
  std::optional<std::vector<std::string>> dumps_before{};
  std::optional<std::vector<std::uint32_t>> process_ids{};
  bool operator==(const GameRun&) const = default;
};

// The server list in use, the catalog it came from, and what the loops keep per listed server.
// Loading the list raises server_list_generation when the list or its problem changes.
struct ServerListState {
  std::vector<core::Server> servers;
  std::optional<std::string> servers_file_profile_name;
  std::optional<core::ConfigError> config_error;
  std::optional<core::DocumentError> catalog_problem;
  bool catalog_outdated = false;
  bool catalog_newer_format = false;
  std::optional<std::string> catalog_showcase_key;
  std::optional<std::string> min_launcher_version;
  std::uint64_t server_list_generation = 0;
  core::Revisions revisions;
  std::optional<std::string> revisions_unavailable;
  bool catalog_fetch_enabled = false;
  std::map<std::string, std::optional<core::A2sInfo>> live_servers;
  std::map<std::string, PassportStatusEntry> passport_statuses;
};

// What the readiness evaluation found last and keeps between its runs.
struct EvaluationState {
  std::optional<core::Readiness> readiness;
  std::optional<ReadinessLogKey> readiness_logged;
  RepeatRecord readiness_repeat;
  std::optional<core::GameInstall> game_install;
  bool steam_api_present = false;
  // The last readiness evaluation found no Steam folder: mods cannot be downloaded, whatever was
  // found before.
  bool steam_not_found = false;
  ServerAnswers server_answers;
  // The last line logged for a server reply that could not be read, until a server answers: a
  // server that keeps sending it is logged once, not every round.
  std::optional<std::string> unreadable_reply_logged;
  WorkshopDetailsCache workshop_details_cache;
};

// The launch under way, the game's process and the window it runs behind.
struct GameState {
  std::optional<PendingLaunch> pending_launch;
  std::optional<core::Problem> launch_problem;
  bool game_running = false;
  std::uint64_t game_run_counter = 0;  // raised at each first sight of the game
  std::optional<GameRun> game_run;
  bool window_focused = true;
  // Some readiness round has had a process list: until then nobody knows whether the game runs.
  bool process_list_seen = false;
};

// Steam's process and account as the launcher sees them, and what it last did to Steam.
struct SteamState {
  bool steam_running = false;
  std::optional<core::SteamAccount> steam_watch;
  bool steam_restarting = false;
  // A re-download keeps Steam closed while it removes a mod: other Steam actions wait it out.
  bool mod_removal_active = false;
  // The sign-in debounce, and what the launcher last did to Steam (its phase).
  core::SteamSignInTracker steam_sign_in;
  core::SteamRestartWatch steam_restart_watch;
};

// The selected server's mods: the request to Steam, its progress, and the last mod-files check.
struct ModsState {
  std::optional<ModsRequestRun> mods_request;
  std::uint64_t mods_request_seq = 0;  // of the last request started
  std::optional<std::string> mods_server_id;
  std::map<std::string, ModProgress> mods_progress;
  std::optional<core::ModsJobProblem> mods_problem;
  core::ModsRequest mods_backoff;
  std::uint32_t mods_tasks_running = 0;
  std::optional<ModFilesCheck> mod_files_check;
};

// The connection checkup, the last game's link, the anti-cheat relay and the VPN bypass.
struct NetworkState {
  std::optional<core::Checkup> checkup;
  std::optional<core::LinkSummary> last_link;
  bool battleye_relay_active = false;
  bool battleye_relay_managed = false;
  std::optional<core::VpnBypass> vpn_bypass_state;
};

// The launcher's own version, its update checks and installs.
struct UpdatesState {
  std::string launcher_version;
  bool self_update = false;
  std::optional<std::uint64_t> update_checked_at;
  std::optional<std::string> available_update;
  std::optional<std::string> attempted_update;
  bool update_checked = false;
  bool update_check_failed = false;
  bool update_checking = false;
  bool update_installing = false;
  std::uint64_t install_count = 0;  // raised as each install starts
  bool update_install_failed = false;
  // When the automatic update loop checks next; none: at once.
  std::optional<async::Clock::time_point> next_update_check;
};

// The community site's sign-in with what it fetches for the account, and the news.
struct CommunityState {
  SignInRecord sign_in_key;
  PlayedWatch played_watch;
  StaffWatch staff_watch;
  NewsStore news;
  bool news_loading = false;
  std::optional<async::Clock::time_point> news_loaded_at;
  // A round the news loop let pass while the game ran in the background; the end of the game (or
  // the window's focus) gives it back. The played-time loop's forced flag is played_watch.refresh.
  bool news_round_held = false;
};

// The selected server's instance documents: what the weather and admission loops read last.
struct InstanceDocsState {
  bool weather_round_held = false;  // as news_round_held, for the weather loop
  std::optional<ShowcaseTarget> weather_target;
  std::optional<AdmissionTarget> admission_target;
  // The weather as taken: unset while weather_published is absent; then none or a weather, with
  // the publishedAt of the world document it came from (0 when none came from a document).
  std::optional<core::Weather> weather_record;
  std::optional<std::uint64_t> weather_published;
  std::optional<core::StatusReading> status_record;  // absent: unset
  std::optional<core::AdmissionReading> admission_record;
  // The last line each document's loop logged, so a line repeats only after it changed.
  std::optional<std::string> weather_line;
  std::optional<std::string> status_line;
  std::optional<std::string> admission_line;
};

struct CoordinatorState {
  std::uint64_t seq = 0;  // of the last published snapshot
  core::Settings settings;

  ServerListState server_list;
  EvaluationState evaluation;
  GameState game;
  SteamState steam;
  ModsState mods;
  NetworkState network;
  UpdatesState updates;
  CommunityState community;
  InstanceDocsState instance_docs;
  // Where the log writer's lines go while the data folder's log cannot take them (its place).
  std::optional<std::string> log_elsewhere;
  bool log_lost = false;

  PublishMemory publish_memory;
};

// The entry whose id the settings choose, else the first entry, else none.
[[nodiscard]] const core::Server* effective_server(const CoordinatorState& state);
[[nodiscard]] const core::Server* effective_server(const ServerListState& server_list,
                                                   const core::Settings& settings);

// The loops hold back while the player plays with the window in the background.
[[nodiscard]] bool resting(const CoordinatorState& state);
[[nodiscard]] bool resting(const GameState& game);

}  // namespace kovra::runtime
