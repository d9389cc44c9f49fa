#include "runtime/coordinator/coordinator.h"

#include "core/community/news_covers.h"
#include "runtime/coordinator/documents/server_list_loading.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/passport_checks.h"
#include "runtime/coordinator/state/server_list_state.h"

#include <algorithm>
#include <set>

namespace kovra::runtime {

namespace {
std::atomic<bool> admin_flag{false};
}  // namespace

Coordinator::Coordinator(Token, std::shared_ptr<const platform::PlatformContext> platform_context,
                         CoordinatorConfig configuration, async::AsyncEnv environment,
                         CoordinatorState state, core::Snapshot first)
    : config(std::move(configuration)),
      env(environment),
      created(environment.clock.now()),
      platform(std::move(platform_context)),
      snapshot_channel(std::move(first)),
      cancel(async::new_cancel_signal()),
      server_list_memo(std::make_shared<ServerListMemo>()),
      passport_checks(std::make_shared<PassportChecks>()),
      state_(std::make_unique<CoordinatorState>(std::move(state))) {}

Coordinator::~Coordinator() = default;

AdminActionGuard::~AdminActionGuard() {
  if (armed_) {
    end_admin_action();
  }
}

std::expected<AdminActionGuard, std::string> begin_admin_action() {
  if (admin_flag.exchange(true)) {
    return std::unexpected(std::string(kAdminActionBusy));
  }
  return AdminActionGuard();
}

void end_admin_action() {
  admin_flag.exchange(false);
}

bool admin_action_running() {
  return admin_flag.load();
}

const core::Server* effective_server(const CoordinatorState& state) {
  return effective_server(state.server_list, state.settings);
}

const core::Server* effective_server(const ServerListState& server_list,
                                     const core::Settings& settings) {
  if (server_list.servers.empty()) {
    return nullptr;
  }
  if (const auto& id = settings.server_id) {
    const auto it = std::ranges::find(server_list.servers, *id, &core::Server::id);
    if (it != server_list.servers.end()) {
      return &*it;
    }
  }
  return &server_list.servers.front();
}

bool resting(const CoordinatorState& state) {
  return resting(state.game);
}

bool resting(const GameState& game) {
  return game.game_running && !game.window_focused;
}

NewsStore new_news_store(core::ReadState read_marks) {
  NewsStore store;
  store.read_marks = std::move(read_marks);
  return store;
}

void clear_news_store(NewsStore& store) {
  store.site = {};
  store.steam = {};
  ++store.generation;
}

std::vector<std::string> keep_existing_post_keys(std::vector<std::string> keys,
                                                 const NewsStore& news) {
  std::set<std::string> known;
  for (const KeptFeed* kept : {&news.site, &news.steam}) {
    if (kept->feed) {
      for (const auto& post : kept->feed->posts) {
        known.insert(core::news_post_key(post));
      }
    }
  }
  std::erase_if(keys, [&](const std::string& key) { return !known.contains(key); });
  return keys;
}

}  // namespace kovra::runtime
